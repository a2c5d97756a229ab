// The decoration stage's drag handler: a letter, fun shape or colour follows the finger,
// keeping the grip it had at the press, stays inside its tag's rectangle over the candy, and
// stays where it is let go.
#pragma once

#include "core/ActionEvent.hpp"
#include "platform/runtime/world.hpp"

class Drag1 : public candy::Component {
public:
    static constexpr const char* kTypeName = "Drag1";
    static void reflect(candy::Reflect<Drag1>& r)
    {
        r.field("screenPoint", &Drag1::screenPoint).field("offset", &Drag1::offset);
    }

    // Its z is the depth of the pointer's world point; nothing writes it, so it stays 0.
    candy::Vec3 screenPoint;
    // Item minus pointer at the press.
    candy::Vec3 offset;
    ActionEvent ActionDownEvent;
    ActionEvent ActionMoveEvent;
    ActionEvent ActionUpEvent;

    bool wants_pointer() const override { return true; }
    void on_press() override;
    void on_drag() override;
    void on_release() override;

private:
    candy::Vec3 pointer_in_world() const;
};
