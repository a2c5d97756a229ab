// A press on the object that carries this (it needs a collider) takes a bite through its own
// BiteMarks: no counting, no waiting for the decoration to be finished.
#pragma once

#include "core/action_event.hpp"
#include "decoration/bite_marks.hpp"
#include "platform/runtime/component.hpp"

#include <memory>

class BiteArea : public candy::Component {
public:
    static constexpr const char* kTypeName = "EatScript";
    static void reflect(candy::Reflect<BiteArea>& r);
    static void check(const BiteArea& self, candy::SceneCheck& scene);

    BiteArea() = default;
    // A copy gets BiteMarks of its own when it is created, like any new BiteArea.
    BiteArea(const BiteArea& other)
        : candy::Component(other), screen_point(other.screen_point), offset(other.offset)
    {
    }

    // Its z is the depth of the pointer's world point; nothing writes it, so it stays 0.
    candy::Vec3 screen_point;
    // The world point of the last press.
    candy::Vec3 offset;
    ActionEvent press_event;
    ActionEvent move_event;
    ActionEvent release_event;
    std::unique_ptr<BiteMarks> bite_marks;

    void on_create() override;
    bool wants_pointer() const override { return true; }
    void on_press() override;
    void on_release() override;
};
