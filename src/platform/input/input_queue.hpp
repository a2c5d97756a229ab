// The one place that decides what a frame's input is. Backends push the device's raw events
// as they come (a window's mouse and fingers, a page's pointer events, a test's scripted
// presses); a frame takes them in order, but at most one edge of each kind: one press or
// release of the primary pointer, one of the back key, one began or ended of each finger.
// A tap shorter than a frame is therefore pressed in one frame and released in the next, as
// a finger would be, and a collider's press call never misses it. Events after such an edge
// wait, in order, for the next frame.
//
//   events since the last frame     this frame                  next frame
//   down                            down, held                  held
//   down, up                        down, held                  up
//   up (held before)                up                          -
//   back down, back up              back held                   -
//   finger 1 down, finger 1 up      touch 1 began               touch 1 ended
//
// A press that goes down where the screen takes none (the quiet border beside the picture on a
// wide screen) is no input at all: neither it nor its finger's later moves and its release
// reach the frame. A press that began on the picture is followed wherever it goes.
#pragma once

#include "platform/runtime/math.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace candy {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int finger_id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;  // screen pixels, origin top-left, y down
};

// One frame's input, built by the queue at the start of every frame.
struct InputState {
    bool back_held = false;
    Vec2 pointer;               // screen pixels, origin top-left, y down
    bool pointer_held = false;  // primary button
    bool pointer_down = false;  // went down this frame
    bool pointer_up = false;    // came up this frame
    std::vector<Touch> touches;
    bool multi_touch = false;  // the device reports touches
    // Who has this frame's touches, settled during the frame (see ModalInput in input.hpp).
    // A panel over the game (an ad, the grown-up gate, the shelf, the exit dialog), or the moment
    // after one has gone, keeps them from the game: a tap now would do nothing.
    bool kept_from_game = false;
    bool acted = false;  // a button of the game has acted on one of them
};

struct RawEvent {
    enum class Type { Down, Move, Up, Cancel, BackDown, BackUp };
    Type type = Type::Move;
    std::int64_t id = 0;  // the device's pointer or finger id
    Vec2 position;        // screen pixels, origin top-left, y down
    bool pointer = true;  // it moves the primary pointer (the mouse, a page's pointer events)
    bool touch = false;   // it is a finger: kept in the frame's touches

    static RawEvent back(bool down) { return {down ? Type::BackDown : Type::BackUp}; }
};

class InputQueue {
public:
    void push(const RawEvent& e) { queue_.push_back(e); }
    bool pending() const { return !queue_.empty(); }
    // Whether a press may begin at this point of the screen; none given: anywhere.
    using TakesPress = std::function<bool(Vec2 screen)>;
    // This frame's input from the queued events that belong to it.
    void take_frame(InputState& out, const TakesPress& takes_press = {});

private:
    bool apply(const RawEvent& e);  // false: it waits for the next frame
    bool dropped(const RawEvent& e, const TakesPress& takes_press);  // a press on no picture
    bool finger_waits(const RawEvent& e) const;
    void apply_finger(const RawEvent& e);
    void apply_pointer(const RawEvent& e);

    std::deque<RawEvent> queue_;
    InputState state_;
    std::int64_t primary_ = -1;  // the pointer that drives the primary pointer; -1: none down
    bool primary_down_ = false;
    bool back_edge_ = false;
    bool pointer_edge_ = false;
    struct Finger {
        std::int64_t raw_id = 0;
        int game_id = 0;  // small ids for the game, in the order fingers come
        Vec2 position;
        TouchPhase phase = TouchPhase::Began;
        bool changed = false;  // began or ended this frame: a second edge waits
    };
    std::vector<Finger> fingers_;
    int next_finger_id_ = 0;
    std::vector<std::int64_t> dropped_;  // pointers and fingers pressed where no press is taken
};

}  // namespace candy
