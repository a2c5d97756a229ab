#include "platform/backend/sdl/sdl_input.hpp"

namespace candy::sdl {

namespace {

bool is_back_key(const SDL_KeyboardEvent& k)
{
    return k.keysym.sym == SDLK_ESCAPE || k.keysym.sym == SDLK_AC_BACK ||
           k.keysym.scancode == SDL_SCANCODE_AC_BACK;
}

}  // namespace

Vec2 EventInput::from_window(float x, float y, const PointerMapping& m) const
{
    return {x * m.scale_x - m.viewport_x, y * m.scale_y - m.viewport_y};
}

Vec2 EventInput::from_finger(float x, float y, const PointerMapping& m) const
{
    return {x * m.output_w - m.viewport_x, y * m.output_h - m.viewport_y};
}

void EventInput::take_frame(const PointerMapping& mapping)
{
    state_.pointer_down = false;
    state_.pointer_up = false;
    back_edge_ = false;
    pointer_edge_ = false;
    // Fingers that ended last frame are gone; the others stand still unless they move.
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        if (f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled) {
            finger_ids_.erase(it->first);
            it = fingers_.erase(it);
            continue;
        }
        f.phase = TouchPhase::Stationary;
        f.changed = false;
        ++it;
    }
    while (!queue_.empty()) {
        if (!apply(queue_.front(), mapping)) break;
        queue_.pop_front();
    }
    state_.touches.clear();
    for (const auto& [sdl_id, f] : fingers_)
        state_.touches.push_back({finger_ids_[sdl_id], f.phase, f.position});
}

bool EventInput::apply(const SDL_Event& e, const PointerMapping& m)
{
    switch (e.type) {
        case SDL_MOUSEMOTION:
            state_.pointer =
                from_window(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), m);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) return true;
            if (pointer_edge_) return false;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down == state_.pointer_held) return true;  // nothing changes
            state_.pointer =
                from_window(static_cast<float>(e.button.x), static_cast<float>(e.button.y), m);
            state_.pointer_held = down;
            (down ? state_.pointer_down : state_.pointer_up) = true;
            pointer_edge_ = true;
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (!is_back_key(e.key)) return true;
            bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.repeat) return true;
            if (down == state_.back_held) return true;
            if (back_edge_) return false;
            state_.back_held = down;
            back_edge_ = true;
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            state_.multi_touch = true;
            Vec2 p = from_finger(e.tfinger.x, e.tfinger.y, m);
            auto it = fingers_.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (it != fingers_.end() && it->second.changed) return false;
                if (!finger_ids_.count(e.tfinger.fingerId))
                    finger_ids_[e.tfinger.fingerId] = next_finger_id_++;
                fingers_[e.tfinger.fingerId] = {p, TouchPhase::Began, true};
                return true;
            }
            if (it == fingers_.end()) return true;  // a finger we never saw go down
            Finger& f = it->second;
            if (e.type == SDL_FINGERMOTION) {
                if (f.phase == TouchPhase::Ended) return false;
                f.position = p;
                if (f.phase != TouchPhase::Began) f.phase = TouchPhase::Moved;
                return true;
            }
            if (f.changed) return false;  // went down this frame: it comes up in the next
            f.position = p;
            f.phase = TouchPhase::Ended;
            f.changed = true;
            return true;
        }
        default:
            return true;
    }
}

}  // namespace candy::sdl
