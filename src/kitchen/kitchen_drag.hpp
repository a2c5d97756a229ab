// The kitchen's drag handler: the spoon, the milk, the water and the juice follow the finger,
// drop into the pan when they reach their area over it, and jump back to where they stood
// when let go anywhere else.
#pragma once

#include "core/finger_drag.hpp"

#include <optional>
#include <string>

class KitchenDrag final : public FingerDrag {
public:
    static constexpr const char* kTypeName = "Drag";
    static void reflect(candy::Reflect<KitchenDrag>& r)
    {
        reflect_grip(r);
        r.check(&KitchenDrag::check);
    }

    static void check(const KitchenDrag& d, candy::SceneCheck& s);

private:
    // The press remembers where the item stood and lifts the pan's lid aside.
    void picked_up() override;
    // The item has reached its area over the pan: it snaps in and hands over to the stage.
    void moved() override;
    // Let go anywhere but over the pan: back to where it stood.
    void let_go() override;
    void light_the_pan(bool on);
};

// The middle of the item's area over the pan: where a drag of it ends. Nothing for an object
// that is not one of the four ingredients.
std::optional<candy::Vec2> pan_drop_point(const std::string& item);
