// The button every stage puts on its sprites. A press grows the sprite a little, plays a sound
// and sends `down_operation`; releasing over it shrinks it back, plays a sound and sends
// `up_operation` (with `item_number` when set) to `target`. Sliding off before the release
// cancels it.
#pragma once

#include "platform/input/input.hpp"
#include "platform/runtime/component.hpp"

#include <optional>
#include <string>

class SpriteButton final : public candy::Component {
public:
    static constexpr const char* kTypeName = "SpriteButton";
    static void reflect(candy::Reflect<SpriteButton>& r);

    candy::ObjectRef view_camera;  // the object whose Camera tests the taps; found at start
    int item_number = 0;           // passed with up_operation; 0 sends no argument
    std::string down_sound;
    std::string up_sound;
    std::string pressed_sound;
    candy::ObjectRef target;
    std::string down_operation;
    std::string up_operation;
    float press_scale = 1.1f;  // 1 keeps the size
    float scale_time = 0.05f;  // real seconds a scale change takes
    float pressed_wait_time = 0.3f;
    bool pressing = false;  // a press is being handled (not entered in the scene)

    void on_create() override;
    void on_start() override;
    // A button that does not answer is drawn muted, so a locked or used-up one looks it.
    void on_enable() override;
    void on_disable() override;
    // Whether it is drawn muted while switched off (the default). A button switched off only
    // while it does its work (the oven knob as it cooks) or on its way out of sight (the tiles
    // of a grid that closes) keeps its look instead.
    void set_muted_when_off(bool muted);
    void on_update() override;
    // Switched off, it is not there for a finger: a tap goes to what lies under it.
    bool lets_rays_through() const override { return !enabled(); }
    // Whether a tap beginning now at this screen point would press it: switched on, done with
    // its last press, and the point on it with nothing nearer covering it there.
    bool would_take(candy::Vec2 screen) const { return enabled() && !pressing && tapped(screen); }
    // A press under way ends without its release message, as when a panel takes the screen:
    // what the button stands on is leaving (the main page behind its loading screen).
    void let_go() { let_go_ = true; }
    nlohmann::json dump_state() const override;

private:
    // Whether a tap at this screen point reaches the button and nothing nearer covers it.
    bool tapped(candy::Vec2 screen) const;
    candy::Sequence press(int finger);
    // One frame of a scale change from factor `from` to `to` begun at real time `start`; true
    // once the button stands at `to`.
    bool scale_step(float from, float to, candy::Vec3 base, float start);
    // The pointer of this finger (-1: the mouse), or nothing once it is released.
    std::optional<candy::Vec2> pointer(int finger) const;
    bool hits(candy::Vec2 screen) const;
    candy::InputState& input() const;  // this frame's
    const candy::Camera* camera() const;
    void play(const std::string& clip);
    void show_answering(bool answers);

    bool held_over_ = false;
    bool let_go_ = false;
    bool muted_when_off_ = true;
};
