// SDL events -> the platform's raw input events (platform/input/input_queue.hpp decides which
// frame each belongs to). Private to the SDL backend.
#pragma once

#include "platform/input/input_queue.hpp"

#include <SDL.h>

#include <optional>

namespace candy::sdl {

// Window points (and SDL's 0..1 finger positions) -> the game's screen pixels, which are the
// renderer's output pixels (more than the window's points on a high-DPI screen).
struct PointerMapping {
    float scale_x = 1, scale_y = 1;  // output pixels per window point
    float output_w = 0, output_h = 0;
};

// The game's event for an SDL event, if it is one the game takes: the left mouse button and
// the mouse's moves, fingers, and the back key (Escape, Android's back) without key repeats.
std::optional<RawEvent> raw_event(const SDL_Event& e, const PointerMapping& m);

}  // namespace candy::sdl
