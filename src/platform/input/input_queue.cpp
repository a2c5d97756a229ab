/*
 * Replays a backlog of raw device events, in order, against state kept between frames. take_frame
 * clears last frame's edges, then offers the front event to dropped, which swallows presses that
 * are not taken, and next to apply, which carries it out or refuses it. A refused event stays at
 * the front and ends the frame, so nothing behind it can overtake it. One event may reach both
 * apply_finger and apply_pointer.
 */
#include "platform/input/input_queue.hpp"

#include <algorithm>

namespace candy {

void InputQueue::take_frame(InputState& out, const TakesPress& takes_press)
{
    // Only the edges are cleared here: what is held and where the pointer stands carry over in
    // state_ until an event changes them.
    state_.pointer_down = false;
    state_.pointer_up = false;
    back_edge_ = false;
    pointer_edge_ = false;
    // Fingers that ended last frame are gone; the others stand still unless they move.
    std::erase_if(fingers_, [](const Finger& f) {
        return f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled;
    });
    for (Finger& f : fingers_) {
        f.phase = TouchPhase::Stationary;
        f.changed = false;
    }
    while (!queue_.empty()) {
        // A refused event is put to dropped again next frame, with that frame's takes_press. This
        // works because dropped records only the presses it swallows.
        if (!dropped(queue_.front(), takes_press) && !apply(queue_.front())) break;
        queue_.pop_front();
    }
    state_.touches.clear();
    for (const Finger& f : fingers_) state_.touches.push_back({f.game_id, f.phase, f.position});
    out = state_;
}

bool InputQueue::dropped(const RawEvent& e, const TakesPress& takes_press)
{
    using T = RawEvent::Type;
    auto it = std::find(dropped_.begin(), dropped_.end(), e.id);
    switch (e.type) {
        case T::Down:
            if (it != dropped_.end()) dropped_.erase(it);  // its release was never seen
            if (!takes_press || takes_press(e.position)) return false;
            dropped_.push_back(e.id);
            return true;
        case T::Up:
        case T::Cancel:
            if (it == dropped_.end()) return false;
            dropped_.erase(it);
            return true;
        default:
            // Its moves may go on: a finger that was never seen to go down moves nothing, and a
            // mouse's moves are where the pointer hovers.
            return false;
    }
}

bool InputQueue::apply(const RawEvent& e)
{
    using T = RawEvent::Type;
    if (e.type == T::BackDown || e.type == T::BackUp) {
        const bool down = e.type == T::BackDown;
        // Tested before back_edge_, so a repeated key-down is consumed at once and does not hold
        // up the queue.
        if (down == state_.back_held) return true;  // nothing changes
        if (back_edge_) return false;
        state_.back_held = down;
        back_edge_ = true;
        return true;
    }
    // Must be worked out before apply_pointer changes primary_down_. While one finger drives the
    // pointer, a second finger's press is no primary edge, so both can begin in one frame.
    const bool primary_edge =
        e.pointer &&
        ((e.type == T::Down && !primary_down_) ||
         ((e.type == T::Up || e.type == T::Cancel) && primary_down_ && e.id == primary_));
    if (primary_edge && pointer_edge_) return false;
    // Both refusals come before any change; an event refused halfway would be applied a second
    // time next frame.
    if (e.touch && finger_waits(e)) return false;
    if (e.touch) apply_finger(e);
    if (e.pointer) apply_pointer(e);
    pointer_edge_ = pointer_edge_ || primary_edge;
    return true;
}

bool InputQueue::finger_waits(const RawEvent& e) const
{
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.raw_id == e.id; });
    if (it == fingers_.end()) return false;
    switch (e.type) {
        case RawEvent::Type::Move:
            // By next frame the ended finger has been erased, so the waiting move finds no finger
            // and changes nothing.
            return it->phase == TouchPhase::Ended || it->phase == TouchPhase::Cancelled;
        default:
            return it->changed;  // went down (or up) this frame: the next edge comes next frame
    }
}

void InputQueue::apply_finger(const RawEvent& e)
{
    state_.multi_touch = true;
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.raw_id == e.id; });
    if (e.type == RawEvent::Type::Down) {
        // A press for an id still in the list restarts that finger under its old game_id.
        if (it == fingers_.end())
            fingers_.push_back({e.id, next_finger_id_++, e.position, TouchPhase::Began, true});
        else
            *it = {e.id, it->game_id, e.position, TouchPhase::Began, true};
        return;
    }
    if (it == fingers_.end()) return;  // a finger we never saw go down
    it->position = e.position;
    if (e.type == RawEvent::Type::Move) {
        // A finger that goes down and moves within one frame stays Began, at its newest position,
        // so the game still sees the touch start.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        return;
    }
    it->phase = e.type == RawEvent::Type::Up ? TouchPhase::Ended : TouchPhase::Cancelled;
    it->changed = true;
}

void InputQueue::apply_pointer(const RawEvent& e)
{
    switch (e.type) {
        case RawEvent::Type::Down:
            if (primary_down_) return;  // a second finger rests; the first one still drives
            primary_ = e.id;
            primary_down_ = true;
            state_.pointer = e.position;
            state_.pointer_held = true;
            state_.pointer_down = true;
            break;
        case RawEvent::Type::Move:
            // Once the primary finger lifts, another finger still resting does not take over: it
            // would need a new Down.
            if ((primary_down_ && e.id == primary_) || (!primary_down_ && !e.touch))
                state_.pointer = e.position;
            break;
        case RawEvent::Type::Up:
        case RawEvent::Type::Cancel:
            if (!primary_down_ || e.id != primary_) return;
            primary_down_ = false;
            state_.pointer = e.position;
            state_.pointer_held = false;
            state_.pointer_up = true;
            break;
        default:
            break;
    }
}

}  // namespace candy
