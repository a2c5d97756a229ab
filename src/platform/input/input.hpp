// Input: this frame's pointer, touches and back key; cameras; box colliders and ray casts;
// pointer press/drag/release dispatch to the components of the object hit.
#pragma once

#include "platform/input/input_queue.hpp"
#include "platform/layout/layout.hpp"
#include "platform/runtime/component.hpp"

#include <optional>
#include <vector>

namespace candy {

// The input service.
class Input {
public:
    // This frame's input. The frame's own steps may consume parts of it (an ad over the game
    // takes the taps); the next frame is built afresh from the queue.
    InputState& state() { return state_; }
    const InputState& state() const { return state_; }
    // The backends' raw events, and the frame built from them (see InputQueue).
    void push(const RawEvent& e) { queue_.push(e); }
    // A press on the border beside the picture (see platform/layout) is no input at all.
    void take_frame();
    void set_screen_size(int width, int height);
    int screen_width() const { return width_; }
    int screen_height() const { return height_; }
    // What the platform keeps clear at the screen's edges (a notch, a home bar), screen pixels.
    void set_safe_insets(const SafeInsets& insets) { insets_ = insets; }
    const SafeInsets& safe_insets() const { return insets_; }
    // Where the game's 9:16 picture lies on this screen (see platform/layout).
    SafeFrame safe_frame() const { return candy::safe_frame(width_, height_, insets_); }
    // Where the world is shown (the rest is the quiet border), in reference pixels.
    ReferenceBox picture_area() const { return candy::picture_area(width_, height_, insets_); }
    Border border_area() const { return candy::border_area(width_, height_, insets_); }
    // The picture inside the screen's insets, in reference pixels: where screen-anchored
    // things stand.
    ReferenceBox clear_area() const { return candy::clear_area(width_, height_, insets_); }
    // The system pointer (mouse cursor). Shown unless a drag hides it.
    bool cursor_visible() const { return cursor_visible_; }
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

    // What the primary pointer went down on, kept by dispatch_pointer until it comes up.
    struct Capture {
        ObjectRef object;     // the object whose collider took the press
        ComponentRef button;  // or the UI button that took it
    };
    const Capture& capture() const { return capture_; }
    Capture& capture() { return capture_; }

private:
    Capture capture_;
    InputQueue queue_;
    InputState state_;
    int width_ = kReferenceWidth;
    int height_ = kReferenceHeight;
    SafeInsets insets_;
    bool cursor_visible_ = true;
};

struct Ray {
    Vec3 origin;     // on the camera's near plane
    Vec3 direction;  // unit length; (0, 0, 1) for the game's cameras
};

// Orthographic camera looking along +z. Its object's position is the eye (the scenes put it at
// z = -10); `half_height` world units up and down from it and 9:16 wide is the safe frame, fitted
// into the screen, so every screen shows the same picture; around it the screen shows more of
// the world, out to the widest picture (platform/layout), and `border` beyond that.
class Camera : public Component {
public:
    static constexpr const char* kTypeName = "Camera";
    static void reflect(Reflect<Camera>& r);

    float half_height = kDefaultHalfHeight;
    float near_plane = 0.3f;
    float far_plane = 1000.0f;
    bool main = true;  // the scene's main camera
    // The quiet border beside the picture on a screen wider than the art is made for: each
    // scene gives a deeper tone of its own colours, so the game's picture reads as framed.
    static constexpr Color kBorder{0.86f, 0.80f, 0.88f, 1};
    Color border = kBorder;

    Vec3 screen_to_world(Vec2 screen, float depth = 0.0f) const;  // depth from the near plane
    Vec2 world_to_screen(Vec3 world) const;
    Ray screen_ray(Vec2 screen) const;
};

// The main camera: the first active Camera with `main` set, else the first active Camera.
Camera* main_camera(const World& world);

// Box collider: centre and size in the object's local units, scaled with the object (rotation
// is ignored: the game's colliders are upright boxes).
class BoxCollider final : public Component {
public:
    static constexpr const char* kTypeName = "BoxCollider";
    static void reflect(Reflect<BoxCollider>& r);

    Vec3 center;
    Vec3 size{1, 1, 0.2f};

    // Distance along the ray to the box, if it is hit within max_distance. A box with no
    // width across the ray is hit by nothing.
    std::optional<float> raycast(const Ray& ray, float max_distance) const;
    // World-space box (min, max corners).
    std::pair<Vec3, Vec3> world_bounds() const;
    nlohmann::json dump_state() const override;  // on/off, centre, size
};

struct RayHit {
    BoxCollider* collider = nullptr;
    float distance = 0;
};

// The nearest enabled collider on an active object that the ray hits within max_distance,
// leaving out those that their object lets rays through (Component::lets_rays_through).
std::optional<RayHit> raycast_all(const World& world, const Ray& ray, float max_distance);

// A control on the screen-space UI layer that takes the primary pointer before the world's
// colliders do (the UI toolkit's buttons). Positions are reference pixels.
class ScreenControl {
public:
    virtual ~ScreenControl() = default;
    virtual bool hit(Vec2 reference_point) const = 0;  // is the point on it
    virtual bool accepts_press() const = 0;            // interactable now
    virtual void click() = 0;                          // pressed and released on it
};

// What a full-screen panel over the game (an ad, the grown-up gate, the shelf) takes from a
// frame's input before the game sees it: while one is up the game gets no taps, no touches and
// no back key, and the frame reads `kept_from_game`.
// A back press that began over a panel is kept from the game until it is let go, so closing
// the panel with it does not also act on the scene below:
//
//   back key    | panel up                         | no panel
//   ------------+----------------------------------+---------------------------------
//   goes down   | kept; `back_pressed` for the panel | the game's
//   held on     | kept                             | kept if it began over a panel
//
// Once a panel has gone, the rest of the touch that was on it and a moment after it stay away
// from the game too, and so does a touch that begins in that moment: a child's double tap on a
// close button must not land its second tap on the game below.
//
//   panel goes    | finger down: kept until it is lifted, then 0.3 s | no finger: 0.3 s
//   in the moment | a touch that begins is kept to its end
//
// A panel that opens takes every touch of the frame it opens in, too: one that opens in the
// middle of a frame (from a button's action, an ad shown by a timed sequence, the back key's
// exit dialog) marks the frame `kept_from_game` itself. Two fingers in one frame do one thing,
// the first to act:
//
//   in this frame       | then, for the rest of it
//   --------------------+----------------------------------------------------------------------
//   a panel has opened  | no press begins; a press held is let go without its action
//                       | (`kept_from_game`)
//   a button has acted  | a panel that a touch asks for stays shut: the gate is not put up
//                       | (`acted`; an ad, which the game does not ask for by a touch, still is)
struct PanelInput {
    bool back_pressed = false;  // the back key went down this frame
    bool pointer_down = false;  // the primary pointer went down this frame, at `pointer`
    bool pointer_up = false;    // it came up this frame, at `pointer`
    Vec2 pointer;               // screen pixels
};
class ModalInput {
public:
    static constexpr double kQuietAfterClose = 0.3;  // seconds

    // Takes this frame's input from the game when `up` (and for a moment after it), marks the
    // frame `kept_from_game` then, and says what the panel got. `now`: the game's clock,
    // seconds.
    PanelInput take(InputState& in, bool up, double now);

private:
    bool back_kept_ = false;
    bool back_was_held_ = false;
    bool was_up_ = false;
    double quiet_until_ = -1;
    bool touch_kept_ = false;
    bool quiet_after_touch_ = false;  // the moment starts when the kept touch ends
};

// A picture on the screen-space UI layer that is drawn over the controls before it in scene
// order (a loading screen): a control under it takes no press. The world below is left as it
// is under any UI.
class ScreenCover {
public:
    virtual ~ScreenCover() = default;
    virtual bool covers(Vec2 reference_point) const = 0;
};

// Frame step 4: pointer press on the nearest collider under the primary pointer, a drag call
// every frame while it is held, a release call wherever it comes up. UI buttons under the
// pointer take the press first (see ScreenControl and ScreenCover).
void dispatch_pointer(World& world);

void register_input_components(ComponentRegistry& registry);

}  // namespace candy
