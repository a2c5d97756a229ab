/*
 * The press stores the grip offset, and each move adds it back to the pointer's world point.
 */
#include "core/FingerDrag.hpp"

#include "core/DragClamp.hpp"
#include "core/DragPointer.hpp"

candy::Vec3 FingerDrag::pointer_in_world() const
{
    return drag_pointer::pointer_in_world(world(), screenPoint.z,
                                          "drag \"" + object().name() + "\" through");
}

void FingerDrag::show_cursor(bool on) const
{
    drag_pointer::input_of(world()).set_cursor_visible(on);
}

void FingerDrag::on_press()
{
    candy::Vec3 p = object().position();
    // Item at x 2.0, pointer at 1.5: offset 0.5, so a pointer at 1.8 puts it at 2.3.
    offset = p - pointer_in_world();
    show_cursor(false);
    ActionDownEvent.raise();
    picked_up();
}

void FingerDrag::on_drag()
{
    object().set_position(pointer_in_world() + offset);
    ActionMoveEvent.raise();
    moved();
    // Last, so position changes by listeners or moved() are clamped too.
    clamp_by_tag(object());
}

void FingerDrag::on_release()
{
    show_cursor(true);
    ActionUpEvent.raise();
    let_go();
}
