/*
 * Finds out whether the window's back buffer still holds the last frame, so that a frame can
 * redraw and show only the rectangles that changed. After a whole frame, a corner pixel is altered
 * slightly; if the next frame's check reads that colour back, the buffer was kept. The GLX
 * functions looked up at construction then copy the parts to the window directly. A change of size
 * drops the mark and what it proved.
 */
#include "platform/backend/sdl/part_redraw.hpp"

#include <cmath>
#include <cstring>
#include <string>

namespace candy::sdl {

PartRedraw::PartRedraw(SDL_Renderer* renderer) : renderer_(renderer)
{
    // GLX only: through EGL the names below may come back as stubs that do nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 ||
        SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strcmp(info.name, "opengl") != 0)
        return;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    const std::string gl = name ? reinterpret_cast<const char*>(name) : "";
    // A missing renderer name becomes an empty string, which matches neither rasteriser, so setup
    // ends here too.
    if (gl.find("llvmpipe") == std::string::npos && gl.find("softpipe") == std::string::npos)
        return;
    current_display_ =
        reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    current_drawable_ =
        reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    copy_part_ = reinterpret_cast<CopyPart>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    query_drawable_ = reinterpret_cast<QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
    // The pointers are tested before the last two are called; a display and drawable must already
    // be current.
    may_ = current_display_ && current_drawable_ && copy_part_ && query_drawable_ &&
           current_display_() && current_drawable_();
}

bool PartRedraw::may_draw_part(int output_w, int output_h)
{
    // `may_` comes first because size_settled calls through the looked-up pointers.
    settled_ = may_ && size_settled(output_w, output_h);
    if (!settled_) {
        marked_ = kept_ = wipe_mark_ = false;
        return false;
    }
    if (marked_) {
        marked_ = false;
        // The rasteriser takes up a new size of its window when it is next drawn in; a read
        // before that finds its buffer mid-change. A point of no colour is drawn first.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderDrawPoint(renderer_, 0, 0);
        const std::optional<Uint32> p = corner();
        kept_ = p && *p == marker_;
        wipe_mark_ = kept_;
        // One kept mark ends the counting of misses for good; only misses before any success can
        // switch parts off.
        if (kept_)
            ever_kept_ = true;
        else if (!ever_kept_ && ++misses_ >= kMisses)
            may_ = false;  // swapped, not copied: drawn whole from now on
    }
    return kept_;
}

void PartRedraw::drawn_whole()
{
    kept_ = wipe_mark_ = false;
    if (!settled_) return;
    const std::optional<Uint32> p = corner();
    if (!p) return;
    // Flipping blue's lowest bit makes the mark differ from the pixel just drawn, yet barely
    // visibly: 0x3b2440 becomes 0x3b2441.
    marker_ = *p ^ 1u;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, (marker_ >> 16) & 0xff, (marker_ >> 8) & 0xff, marker_ & 0xff,
                           255);
    SDL_RenderDrawPoint(renderer_, 0, 0);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    marked_ = true;
}

void PartRedraw::show_parts(const std::vector<SDL_Rect>& parts, int output_height)
{
    wipe_mark_ = false;
    // The copies bypass SDL, so its queued drawing must reach GL first.
    SDL_RenderFlush(renderer_);
    // GLX counts y from the bottom: at output height 600, a part at y 100, 50 high, is copied from
    // 450.
    for (const SDL_Rect& part : parts)
        copy_part_(current_display_(), current_drawable_(), part.x,
                   output_height - (part.y + part.h), part.w, part.h);
}

// A new size is refused on its first call, since it must also match the drawable's size at the
// call before.
bool PartRedraw::size_settled(int w, int h)
{
    constexpr int kGlxWidth = 0x801D, kGlxHeight = 0x801E;
    int renderer_w = 0, renderer_h = 0;
    SDL_GetRendererOutputSize(renderer_, &renderer_w, &renderer_h);
    unsigned now_w = 0, now_h = 0;
    query_drawable_(current_display_(), current_drawable_(), kGlxWidth, &now_w);
    query_drawable_(current_display_(), current_drawable_(), kGlxHeight, &now_h);
    const bool same = renderer_w == w && renderer_h == h && static_cast<int>(now_w) == w &&
                      static_cast<int>(now_h) == h && now_w == last_w_ && now_h == last_h_;
    last_w_ = now_w;
    last_h_ = now_h;
    return same;
}

std::optional<Uint32> PartRedraw::corner() const
{
    SDL_Rect one{0, 0, 1, 1};
    Uint32 p = 0;
    if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &p, 4) != 0)
        return std::nullopt;
    // Alpha is dropped, so marks compare by colour alone.
    return p & 0x00ffffffu;
}

// Rounds outwards, so partly touched pixels count: x from 10.2 to 19.5 gives 10 to 20, width 10.
SDL_Rect covering_pixels(const PixelBox& b)
{
    const int x0 = static_cast<int>(std::floor(b.x0)), y0 = static_cast<int>(std::floor(b.y0));
    const int x1 = static_cast<int>(std::ceil(b.x1)), y1 = static_cast<int>(std::ceil(b.y1));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace candy::sdl
