// The game's art from SVG text to pixels natively: the window, the headless screenshots and the
// test that holds the art to the browser's drawing all rasterise it here, the same way.
#pragma once

#include "platform/runtime/fwd.hpp"

#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace candy::sdl {

// The whole text of the SVG at `path` in the assets, or empty, with SDL's error set, when it
// cannot be read (missing, not a file, or of more than 1 MiB).
std::string read_svg(const AssetSource& assets, const std::string& path);

// The drawing scaled to fit w x h, its aspect kept and its top-left corner at the raster's; the
// raster is as large as the scaled drawing, rounded up to whole pixels. Null, with SDL's error
// set, when it cannot be drawn.
SDL_Surface* rasterise_svg(std::string_view svg, int w, int h);

// What draws the rasters: SDL_image's version, the revision of how rasterise_svg asks it to (to
// be raised whenever that changes) and the processor. Rasters kept by another are drawn again.
std::uint32_t rasteriser_version();

}  // namespace candy::sdl
