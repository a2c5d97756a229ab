/*
 * Loads an image file through SDL_image and returns its pixels as a tightly packed RGBA array, or
 * nothing when loading or conversion fails.
 */
#include "support/picture.hpp"

#include <SDL_image.h>

namespace candy::test {

std::optional<Pixels> read_picture(const std::filesystem::path& file)
{
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Pixels p;
    p.width = rgba->w;
    p.height = rgba->h;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        // A surface row may be padded, so rows are found by `pitch` and copied without the
        // padding.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        std::copy(row, row + p.width * 4,
                  p.rgba.begin() + static_cast<std::ptrdiff_t>(y) * p.width * 4);
    }
    SDL_FreeSurface(rgba);
    return p;
}

}  // namespace candy::test
