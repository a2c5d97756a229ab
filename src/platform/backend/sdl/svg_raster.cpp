#include "platform/backend/sdl/svg_raster.hpp"

#include "platform/runtime/json_file.hpp"

#include <SDL_image.h>

namespace candy::sdl {

std::string read_svg(const std::string& file)
{
    // The loader takes a drawing whole; the game's largest is some 25 KB.
    constexpr std::size_t kMostBytes = std::size_t{1} << 20;
    try {
        std::string text = read_regular_file(file, kMostBytes);
        if (text.empty()) SDL_SetError("%s: empty", file.c_str());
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
    SDL_RWclose(rw);
    return surface;
}

}  // namespace candy::sdl
