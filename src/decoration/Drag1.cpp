/*
 * Moves an object with the pointer: the press stores the gap between the two, and each drag adds
 * it back, so the object doesn't jump to the pointer.
 */
#include "decoration/Drag1.hpp"

#include "core/DragClamp.hpp"
#include "core/DragPointer.hpp"

using candy::Vec3;
using drag_pointer::input_of;

Vec3 Drag1::pointer_in_world() const
{
    return drag_pointer::pointer_in_world(world(), screenPoint.z,
                                          "drag \"" + object().name() + "\" through");
}

void Drag1::on_press()
{
    Vec3 p = object().position();
    offset = p - pointer_in_world();
    input_of(world()).set_cursor_visible(false);
    ActionDownEvent.raise();
}

void Drag1::on_drag()
{
    object().set_position(pointer_in_world() + offset);
    ActionMoveEvent.raise();
    // Clamped after the event, so a position set by a listener is limited too.
    clamp_by_tag(object());
}

void Drag1::on_release()
{
    input_of(world()).set_cursor_visible(true);
    ActionUpEvent.raise();
}
