// The window drawn only where it changed. Private to the SDL backend.
//
// A frame that changed in parts of the window is drawn in those parts only, where the
// window's back buffer is known to hold the frame shown last when the next one is drawn, and
// is shown by copying those parts to the window. That is so of Mesa's software rasterisers
// on X, whose back buffer is the program's own memory, copied to the window at each swap;
// they draw every pixel on the CPU, so there it pays. A GPU's buffers may be swapped rather
// than copied: there every frame is drawn whole.
//
// Even there it is checked, after every frame drawn whole (a new size gives a new buffer):
// the corner pixel is marked one step of blue away from what was drawn (a difference no eye
// sees) and the next frame finds the mark still there before it draws in part, the mark
// drawn over with its parts.
//
// Nothing of the back buffer is read or copied while its size may be changing (full screen
// and back, a window dragged bigger): the rasteriser crashed reading a buffer whose window
// had just changed size, and a part copied at a size the window no longer has is an error
// that ends the program. So the window's size as the X server has it is asked for each frame
// drawn, and only a size that is the frame's own and was so the frame before lets the mark be
// made or read; meanwhile every frame is drawn whole. (Without a window manager SDL's full
// screen is a size the window never gets: drawn whole until it is left.)
#pragma once

#include "platform/render/draw_list.hpp"

#include <SDL.h>

#include <optional>
#include <vector>

namespace candy::sdl {

class PartRedraw {
public:
    explicit PartRedraw(SDL_Renderer* renderer);

    // Before a frame of this output size is drawn: whether it may be drawn in part (the
    // buffer holds the frame shown last), and whether the corner's mark is to be drawn over
    // with its parts.
    bool may_draw_part(int output_w, int output_h);
    bool wipe_mark() const { return wipe_mark_; }

    // After a frame drawn whole, before it is shown.
    void drawn_whole();

    // After a frame drawn in part: its parts go from the back buffer to the window.
    void show_parts(const std::vector<SDL_Rect>& parts, int output_height);

private:
    // A renderer whose first few checks all fail is taken to swap its buffers.
    static constexpr int kMisses = 3;
    using CurrentDisplay = void* (*)();
    using CurrentDrawable = unsigned long (*)();
    using CopyPart = void (*)(void*, unsigned long, int, int, int, int);
    using QueryDrawable = void (*)(void*, unsigned long, int, unsigned*);

    // Whether the frame's size `w` x `h` is the renderer's still (an event may have changed
    // it since) and the window's drawable's on the X server, as it was the frame before.
    bool size_settled(int w, int h);
    std::optional<Uint32> corner() const;

    SDL_Renderer* renderer_;
    bool may_ = false, settled_ = false;
    bool marked_ = false, kept_ = false, wipe_mark_ = false, ever_kept_ = false;
    unsigned last_w_ = 0, last_h_ = 0;
    int misses_ = 0;
    Uint32 marker_ = 0;
    CurrentDisplay current_display_ = nullptr;
    CurrentDrawable current_drawable_ = nullptr;
    CopyPart copy_part_ = nullptr;
    QueryDrawable query_drawable_ = nullptr;
};

// The whole output pixels a change covers.
SDL_Rect covering_pixels(const PixelBox& b);

}  // namespace candy::sdl
