/*
 * Reads a drawing's text, turns it into pixels through SDL_image, and packs a number that tells
 * one rasteriser's output from another's.
 */
#include "platform/backend/sdl/svg_raster.hpp"

#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/errors.hpp"

#include <SDL_image.h>

namespace candy::sdl {

std::string read_svg(const AssetSource& assets, const std::string& path)
{
    // The loader takes a drawing whole; the game's largest is some 25 KB.
    constexpr std::size_t kMostBytes = std::size_t{1} << 20;
    try {
        std::string text = assets.read(path, kMostBytes);
        // An empty file throws nothing, so its error is set here to go with the empty result.
        if (text.empty()) SDL_SetError("%s: empty", assets.shown(path).c_str());
        return text;
    } catch (const InputError& e) {
        SDL_SetError("%s", e.what());
        return {};
    }
}

SDL_Surface* rasterise_svg(std::string_view svg, int w, int h)
{
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
    // The loader leaves the stream open, whether or not it made a surface.
    SDL_RWclose(rw);
    return surface;
}

std::uint32_t rasteriser_version()
{
    constexpr std::uint32_t kRevision = 1;
    // The same library on another processor may round otherwise.
#if defined(__x86_64__)
    constexpr std::uint32_t kMachine = 1;
#elif defined(__aarch64__)
    constexpr std::uint32_t kMachine = 2;
#else
    constexpr std::uint32_t kMachine = 15;
#endif
    const SDL_version* v = IMG_Linked_Version();
    // Revision and machine get four bits each, so both must stay below 16: major 1, minor 2, patch
    // 3 on x86-64 gives 0x01020311.
    return static_cast<std::uint32_t>(v->major) << 24 | static_cast<std::uint32_t>(v->minor) << 16 |
           static_cast<std::uint32_t>(v->patch) << 8 | kRevision << 4 | kMachine;
}

}  // namespace candy::sdl
