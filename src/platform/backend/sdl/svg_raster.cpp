#include "platform/backend/sdl/svg_raster.hpp"

#include <SDL_image.h>

#include <cstdio>

namespace candy::sdl {

std::string read_svg(const std::string& file)
{
    std::string text;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[16384];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, got);
        std::fclose(f);
    }
    return text;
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
