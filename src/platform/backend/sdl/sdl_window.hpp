// The window's frame loop with places for a test to look in. Private to the SDL backend.
#pragma once

#include "platform/backend/sdl/painter.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"

#include <SDL.h>

#include <functional>

namespace candy::sdl {

struct WindowHooks {
    // After the window and renderer exist, before the first frame.
    std::function<void(SDL_Window*, SDL_Renderer*)> opened;
    // After a frame is drawn, before it is shown (the renderer still holds its pixels).
    std::function<void(SDL_Renderer*, const Painter&)> drawn;
    // After a frame that drew and showed nothing: its draw list and the window's size were
    // those of the frame on screen. While `drawn` is set every frame is drawn instead.
    std::function<void()> idle;
};

int run_window(Engine& engine, const WindowOptions& options, const WindowHooks& hooks);

// What of a full-screen window lies outside its display's usable part (a taskbar, a phone's
// notch and home bar as the system reports them), in output pixels: `scale` output pixels a
// window point.
SafeInsets insets_outside(const SDL_Rect& window, const SDL_Rect& usable, float scale_x,
                          float scale_y);

// Seconds since the process started (from the system's process table where there is one).
double seconds_since_process_start();

}  // namespace candy::sdl
