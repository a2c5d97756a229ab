// What every dragged item of the stages does: it follows the finger keeping the grip it had at
// the press, stays inside its tag's rectangle (drag_clamp.hpp), hides the mouse pointer while it
// is held and raises its three events. It answers the child at once: picked up, it grows a
// little (lifted) with a soft "pickup" sound; put down, it is its own size again with a
// "putdown" sound. A stage's handler derives from it and adds what happens at the press, after
// each move and at the release.
#pragma once

#include "core/action_event.hpp"
#include "platform/runtime/component.hpp"

#include <optional>

class FingerDrag : public candy::Component {
public:
    // The fields as scenes and dumps name them, for a handler's own `reflect`.
    template <class T>
    static void reflect_grip(candy::Reflect<T>& r)
    {
        r.field("screenPoint", static_cast<candy::Vec3 T::*>(&FingerDrag::screen_point))
            .field("offset", static_cast<candy::Vec3 T::*>(&FingerDrag::offset));
    }

    // Its z is the depth of the pointer's world point; nothing writes it, so it stays 0.
    candy::Vec3 screen_point;
    // Item minus pointer at the press: the item keeps its grip point under the finger.
    candy::Vec3 offset;
    ActionEvent press_event;
    ActionEvent move_event;
    ActionEvent release_event;

    bool wants_pointer() const override { return true; }
    void on_press() final;
    void on_drag() final;
    void on_release() final;
    // A handler that goes while its item is lifted (the decoration finished under a finger)
    // leaves the item its own size.
    void on_destroy() override;

protected:
    // After the press's down event.
    virtual void picked_up() {}
    // After each move and its event, before the item is held inside its rectangle.
    virtual void moved() {}
    // After the release's up event.
    virtual void let_go() {}

    candy::Vec3 pointer_in_world() const;
    void show_cursor(bool on) const;
    // The item is put down (released, or dropped by a handler that then goes): its own size
    // again, and the "putdown" sound. Once a press; nothing when it was not picked up.
    void put_down();

private:
    // The one handler of an item that answers for it: an item chosen twice carries two.
    bool answers_for_the_item() const;
    void play(const char* clip) const;

    std::optional<candy::Vec3> size_at_press_;  // set while lifted
};
