// What is in the pan: a liquid surface under the sugar that shows once the sugar starts melting
// and takes on each pour's colour while it runs (milk creamy, water lighter, juice fruity). It
// only looks at the kitchen's own pieces ("s_layer" and the three streams) and changes nothing
// of the stage.
#pragma once

#include "platform/runtime/component.hpp"

class PanMixture : public candy::Component {
public:
    static constexpr const char* kTypeName = "PanMixture";
    static void reflect(candy::Reflect<PanMixture>& r);

    void on_start() override;
    void on_update() override;

private:
    candy::Color colour_{1.0f, 0.95f, 0.78f, 0.0f};
};
