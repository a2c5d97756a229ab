// A press on the object that carries this (it needs a collider) takes a bite through its own
// FinalScene: no counting, no waiting for the decoration to be finished.
#pragma once

#include "core/action_event.hpp"
#include "decoration/bite_marks.hpp"
#include "platform/runtime/world.hpp"

#include <memory>

class EatScript : public candy::Component {
public:
    static constexpr const char* kTypeName = "EatScript";
    static void reflect(candy::Reflect<EatScript>& r);
    static void check(const EatScript& self, candy::SceneCheck& scene);

    EatScript() = default;
    // A copy gets a FinalScene of its own when it is created, like any new EatScript.
    EatScript(const EatScript& other)
        : candy::Component(other), screenPoint(other.screenPoint), offset(other.offset)
    {
    }

    // Its z is the depth of the pointer's world point; nothing writes it, so it stays 0.
    candy::Vec3 screenPoint;
    // The world point of the last press.
    candy::Vec3 offset;
    ActionEvent ActionDownEvent;
    ActionEvent ActionMoveEvent;
    ActionEvent ActionUpEvent;
    std::unique_ptr<FinalScene> fsScript;

    void on_create() override;
    bool wants_pointer() const override { return true; }
    void on_press() override;
    void on_release() override;
};
