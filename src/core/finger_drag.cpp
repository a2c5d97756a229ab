/*
 * Turns press, drag and release into a grip offset, a followed position and a lift that put_down
 * undoes. Each step raises its event before calling the derived handler's hook. size_at_press_
 * keeps the unlifted size and doubles as the mark that this handler lifted the item.
 */
#include "core/finger_drag.hpp"

#include "core/drag_clamp.hpp"
#include "core/drag_pointer.hpp"
#include "platform/audio/audio.hpp"
#include "platform/runtime/world.hpp"

namespace {

// How much bigger an item is while a finger holds it, as if lifted off the table.
constexpr float kLift = 1.1f;

}  // namespace

candy::Vec3 FingerDrag::pointer_in_world() const
{
    return drag_pointer::pointer_in_world(world(), screen_point.z,
                                          "drag \"" + object().name() + "\" through");
}

void FingerDrag::show_cursor(bool on) const
{
    drag_pointer::input_of(world()).set_cursor_visible(on);
}

// The first handler not yet removed wins, so two on one item cannot lift it twice, to 1.1 x 1.1 =
// 1.21.
bool FingerDrag::answers_for_the_item() const
{
    for (const auto& c : object().components())
        if (auto* drag = dynamic_cast<const FingerDrag*>(c.get()); drag && !c->removed())
            return drag == this;
    return false;
}

void FingerDrag::play(const char* clip) const
{
    if (auto* audio = world().services().find<candy::Audio>(); audio && audio->has_clip(clip))
        audio->play_one_shot(clip, 1.0f);
}

void FingerDrag::put_down()
{
    if (!size_at_press_) return;
    object().set_local_scale(*size_at_press_);
    size_at_press_.reset();
    play("putdown");
}

void FingerDrag::on_destroy()
{
    if (size_at_press_) object().set_local_scale(*size_at_press_);
}

void FingerDrag::on_press()
{
    candy::Vec3 p = object().position();
    offset = p - pointer_in_world();
    show_cursor(false);
    press_event.raise();
    if (answers_for_the_item() && !size_at_press_) {
        size_at_press_ = object().local_scale();
        const candy::Vec3 size = *size_at_press_;
        object().set_local_scale({size.x * kLift, size.y * kLift, size.z});
        play("pickup");
    }
    picked_up();
}

void FingerDrag::on_drag()
{
    object().set_position(pointer_in_world() + offset);
    move_event.raise();
    moved();
    // Clamped last, so a position set by moved() is also held inside the rectangle.
    clamp_by_tag(object());
}

void FingerDrag::on_release()
{
    show_cursor(true);
    release_event.raise();
    let_go();
    // If let_go() already put the item down, the size is reset and this does nothing.
    put_down();
}
