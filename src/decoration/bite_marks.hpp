// Places bite masks for EatScript inside its own rectangle, the lower half of the candy
// and the top of the stick. Not a scene component: each EatScript owns one.
#pragma once

#include "platform/runtime/world.hpp"

class FinalScene {
public:
    explicit FinalScene(candy::World& world) : world_(world) {}

    // A bite mask at the world point (x, y) when it lies in the rectangle; logs either way.
    void AddMask(float x, float y);

private:
    candy::World& world_;
};
