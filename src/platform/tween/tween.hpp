// Tweens: move, scale and rotate requests that run over game time.
//
//   tween_move(find("sugar"), {.to = {1.89f, -0.18f}, .axes = Axes::XY,
//                              .on_complete = "drag_spoon", .complete_target = object().ref()});
//   tween_scale(find("Play"), {.to = {1.2f, 1.2f, 1}, .loop = Loop::PingPong});
//
// Conflict rule, judged when a tween starts to run (at once without delay, after the delay
// otherwise): if its object already runs a tween of the same kind, an identical request
// (same kind and arguments) is dropped and the running one goes on; a different one stops
// the running one and takes its place.
#pragma once

#include "platform/runtime/ids.hpp"
#include "platform/runtime/math.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace candy {

enum class TweenKind { Move, Scale, Rotate };
enum class Loop { None, PingPong };  // ping-pong: to the target and back, forever
enum class Axes { X, XY, XYZ };      // moves: which coordinates the request sets

using Ease = float (*)(float);
// Pure easing functions on [0, 1].
float ease_out_expo(float t);
float ease_linear(float t);

struct TweenRequest {
    Vec3 to;                // move: position; scale: scale; rotate: to.z is the angle in degrees
    Axes axes = Axes::XYZ;  // moves only; unset coordinates keep their value
    bool local = false;     // moves only: local coordinates instead of world ones
    float time = 1.0f;
    float delay = 0.0f;
    Loop loop = Loop::None;
    Ease ease = ease_out_expo;
    std::string on_complete;  // operation sent as a message to complete_target when it ends
    ObjectRef complete_target;
    TweenKind kind = TweenKind::Move;  // set by tween_move / tween_scale / tween_rotate
};

// The tween runner, a service of the world. Advanced once a frame, after sequences.
class Tweens {
public:
    explicit Tweens(World& world);
    void request(GameObject& target, TweenRequest request);
    void advance(float dt);
    // A factor on the scale that the object's scale tweens write, whichever runs now or
    // later: a sprite button held down shows its press over a pulse without taking the pulse's
    // place. 1, the default, leaves them as they are.
    void set_scale_factor(const GameObject& target, float factor);
    // Running (started, not delayed) tween of that kind on the object.
    bool running(const GameObject& target, TweenKind kind) const;
    // Where the running tween of that kind takes the object, if one runs.
    std::optional<Vec3> heading(const GameObject& target, TweenKind kind) const;
    // Delayed or running tweens on the object.
    std::size_t count(const GameObject& target) const;
    std::size_t total() const;
    // For the dump: the object's tweens as {"kind", "to", "time", "elapsed", "loop", ...}.
    nlohmann::json describe(const GameObject& target) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Requests through the object's world's Tweens service.
void tween_move(GameObject& target, TweenRequest request);
void tween_scale(GameObject& target, TweenRequest request);
void tween_rotate(GameObject& target, TweenRequest request);  // about z, to request.to.z degrees

}  // namespace candy
