// Places bite masks for BiteArea inside its own rectangle, the lower half of the candy
// and the top of the stick. Not a scene component: each BiteArea owns one.
#pragma once

#include "platform/runtime/ids.hpp"

class BiteMarks {
public:
    explicit BiteMarks(candy::World& world) : world_(world) {}

    // A bite mask at the world point (x, y) when it lies in the rectangle; logs either way.
    void bite_at(float x, float y);

private:
    candy::World& world_;
};
