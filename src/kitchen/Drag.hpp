// The kitchen's drag handler: the spoon, the milk, the water and the juice follow the finger,
// drop into the pan when they reach their area over it, and jump back to where they stood
// when let go anywhere else.
#pragma once

#include "core/ActionEvent.hpp"
#include "platform/runtime/world.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Drag : public candy::Component {
public:
    static constexpr const char* kTypeName = "Drag";
    static void reflect(candy::Reflect<Drag>& r)
    {
        r.field("screenPoint", &Drag::screenPoint)
            .field("offset", &Drag::offset)
            .check(&Drag::check);
    }

    // Its z is the depth of the pointer's world point; nothing writes it, so it stays 0.
    candy::Vec3 screenPoint;
    // Object minus pointer at the press: the item keeps its grip point under the finger.
    candy::Vec3 offset;
    ActionEvent ActionDownEvent;
    ActionEvent ActionMoveEvent;
    ActionEvent ActionUpEvent;

    bool wants_pointer() const override { return true; }
    void on_press() override;
    void on_drag() override;
    void on_release() override;

    static void check(const Drag& d, candy::SceneCheck& s);

private:
    candy::Vec3 pointer_in_world() const;
    // The item has reached its area over the pan: it snaps in and hands over to the stage.
    void drop_in_pan();
};

// The middle of the item's area over the pan: where a drag of it ends. Nothing for an object
// that is not one of the four ingredients.
std::optional<candy::Vec2> pan_drop_point(const std::string& item);
