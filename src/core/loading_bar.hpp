// The loading bar of a hand-over: empty when its panel is shown, a little fuller every frame,
// and once full it sets the stored setting "load" to 1 for the stage controller to act on.
#pragma once

#include "platform/runtime/component.hpp"

class LoadingBar : public candy::Component {
public:
    static constexpr const char* kTypeName = "loading";
    static void reflect(candy::Reflect<LoadingBar>& r);

    // 200 steps of 0.005f add up to just under 1 in single precision, so the bar is full on
    // its 201st step: about 3.35 s at 60 frames a second.
    static constexpr float kFillStep = 0.005f;

    void on_start() override;
    void on_update() override;
};
