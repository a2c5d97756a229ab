// The two rectangles that keep a dragged decoration on the candy, chosen by the item's tag.
// Every FingerDrag (the kitchen's KitchenDrag, the decoration stage's DecorationDrag) holds to
// them, so that a letter, a fun shape or a colour stops at the same edges whichever handler
// moves it.
#pragma once

#include "platform/runtime/component.hpp"

#include <string>

namespace drag_clamp {

// One row: each bound is strict, and a coordinate past it is set to the value beside it.
struct ClampRect {
    float x_below, x_below_set;
    float x_above, x_above_set;
    float y_below, y_below_set;
    float y_above, y_above_set;
};

// Letters and colours cover the candy's face. The low y value sits 0.01 under its own bound,
// so an item held at the bottom edge is set back to -0.64 at every step; players never notice.
inline constexpr ClampRect kLettersAndColours{-0.95f, -0.94f, 2.03f, 2.02f,
                                              -0.63f, -0.64f, 3.88f, 3.85f};
// Fun shapes get a narrower strip but a taller one.
inline constexpr ClampRect kFunShapes{-0.09f, -0.08f, 1.02f, 1.01f, -2.73f, -2.72f, 3.03f, 3.01f};

inline const ClampRect* rect_for_tag(const std::string& tag)
{
    if (tag == "alphab" || tag == "colors") return &kLettersAndColours;
    if (tag == "funyex") return &kFunShapes;
    return nullptr;
}

}  // namespace drag_clamp

// Holds a dragged object inside its tag's rectangle. The four tests run x low, x high, y low,
// y high; each reads the position anew (so a corner clamps both coordinates, x first), and a
// test that fires drops the object onto the picture plane (z 0).
inline void clamp_by_tag(candy::GameObject& object)
{
    const drag_clamp::ClampRect* r = drag_clamp::rect_for_tag(object.tag());
    if (!r) return;
    candy::Vec3 p = object.position();
    if (p.x < r->x_below) object.set_position({r->x_below_set, p.y, 0});
    p = object.position();
    if (p.x > r->x_above) object.set_position({r->x_above_set, p.y, 0});
    p = object.position();
    if (p.y < r->y_below) object.set_position({p.x, r->y_below_set, 0});
    p = object.position();
    if (p.y > r->y_above) object.set_position({p.x, r->y_above_set, 0});
}
