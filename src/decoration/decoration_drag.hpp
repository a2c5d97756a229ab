// The decoration stage's drag handler: a letter, fun shape or colour follows the finger,
// keeping the grip it had at the press, stays inside its tag's rectangle over the candy, and
// stays where it is let go.
#pragma once

#include "core/finger_drag.hpp"

class DecorationDrag final : public FingerDrag {
public:
    static constexpr const char* kTypeName = "Drag1";
    static void reflect(candy::Reflect<DecorationDrag>& r) { reflect_grip(r); }
};
