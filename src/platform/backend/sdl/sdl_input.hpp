// SDL events -> the game's per-frame input state. Private to the SDL backend.
//
// A frame sees at most one edge of each kind: a click whose button goes down and up between
// two frames is pressed in one frame and released in the next, as a finger would be, so a
// collider's press call never misses a quick tap. Events after such an edge wait, in order,
// for the next frame.
//
//   events since the last frame     this frame                  next frame
//   down                            down, held                  held
//   down, up                        down, held                  up
//   up (held before)                up                          -
//   Escape down, Escape up          back held                   -
#pragma once

#include "platform/input/input.hpp"

#include <SDL.h>

#include <deque>
#include <map>

namespace candy::sdl {

// Window points -> the game's screen pixels (the letterboxed viewport, top-left origin).
struct PointerMapping {
    float scale_x = 1, scale_y = 1;  // output pixels per window point (high-DPI)
    float output_w = 0, output_h = 0;
    float viewport_x = 0, viewport_y = 0;
};

class EventInput {
public:
    // Queues an event polled from SDL; `take_frame` decides which frame it belongs to.
    void push(const SDL_Event& e) { queue_.push_back(e); }
    // Builds this frame's input from the queued events that belong to it.
    void take_frame(const PointerMapping& mapping);
    const InputState& state() const { return state_; }
    bool pending() const { return !queue_.empty(); }

private:
    bool apply(const SDL_Event& e, const PointerMapping& m);  // false: wait for the next frame
    Vec2 from_window(float x, float y, const PointerMapping& m) const;
    Vec2 from_finger(float x, float y, const PointerMapping& m) const;

    std::deque<SDL_Event> queue_;
    InputState state_;
    bool back_edge_ = false;
    bool pointer_edge_ = false;
    struct Finger {
        Vec2 position;
        TouchPhase phase = TouchPhase::Began;
        bool changed = false;  // began or ended this frame: a second edge waits
    };
    std::map<SDL_FingerID, Finger> fingers_;
    std::map<SDL_FingerID, int> finger_ids_;  // SDL's ids -> small game ids
    int next_finger_id_ = 0;
};

}  // namespace candy::sdl
