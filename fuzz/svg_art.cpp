// A drawing as the game takes it: its size from its header, the check of what the SVG loader can
// take, then, when both take it, the drawing rasterised whole and as the strip of its right edge
// (the loader itself is run: a file the checks let through must not crash it).
#include "platform/backend/sdl/svg_check.hpp"
#include "platform/backend/sdl/svg_raster.hpp"
#include "platform/backend/sdl/svg_window.hpp"
#include "platform/render/art_library.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

void rasterise(const std::string& svg, int w, int h)
{
    if (SDL_Surface* s = candy::sdl::rasterise_svg(svg, w, h)) SDL_FreeSurface(s);
}

}  // namespace

// SDL keeps its error text in storage of the thread's own, made at the first error: made here,
// before the runs, so that no run takes it for a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SDL_SetError("none yet");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string svg(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto got =
        candy::svg_header_size(std::string_view(svg).substr(0, candy::kSvgHeaderBytes), problem);
    if (got && !(got->x > 0 && got->y > 0 && got->x <= candy::kLargestSvgSide &&
                 got->y <= candy::kLargestSvgSide))
        std::abort();
    if (!got && problem.empty()) std::abort();
    if (!got) return 0;
    if (auto refused = candy::sdl::svg_beyond_loader(svg)) {
        if (refused->empty()) std::abort();
        return 0;
    }
    // Small rasters keep the runs quick: the drawing at most 64 pixels across.
    const float scale = 64 / std::max(got->x, got->y);
    const int w = std::max(1, static_cast<int>(std::lround(got->x * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(got->y * scale)));
    rasterise(svg, w, h);
    const float x0 = got->x * 0.9f;
    rasterise(candy::sdl::svg_without_shapes_outside(svg, {x0, 0, got->x, got->y}), w, h);
    return 0;
}
