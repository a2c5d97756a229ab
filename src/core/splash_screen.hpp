// The first scene's controller: its bar fills from the start, and when it is full the main
// page loads. Clearing "load" at start means a run that was closed mid hand-over never skips.
#pragma once

#include "platform/runtime/component.hpp"

class SplashScreen : public candy::Component {
public:
    static constexpr const char* kTypeName = "splash";

    void on_start() override;
    void on_update() override;
};
