// Small conversions the painter's units share: colours to SDL's bytes, raster sizes, whole
// output pixels, and where an upright quad lands. Private to the SDL backend.
#pragma once

#include "platform/render/draw_list.hpp"
#include "platform/runtime/math.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace candy::sdl {

// Larger rasters than this are not worth their memory on a phone-shaped screen.
inline constexpr int kMaxRaster = 4096;
// Missing art: a soft pink card, visible but not alarming for a child.
inline constexpr Color kPlaceholder{0.95f, 0.78f, 0.88f, 0.75f};

inline Uint8 to_byte(float v)
{
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

inline SDL_Color to_sdl(Color c)
{
    return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

inline Color times(Color a, Color b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

inline int raster_size(float v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 1, kMaxRaster);
}

// A place in output pixels as a whole number (floored or ceiled already). A sprite scaled or
// moved far beyond any output (a scale of a billion) is held 2^24 pixels out, NaN too, where the
// conversion to int would overflow.
inline int whole_pixels(float v)
{
    constexpr float kFar = 16777216.0f;
    return static_cast<int>(v > -kFar ? (v < kFar ? v : kFar) : -kFar);
}

// Where a quad with these corners (top-left, top-right, bottom-left) lies on the output when it
// stands upright and unflipped: the rectangle a plain copy draws. Nothing when it is turned.
inline std::optional<PixelBox> upright_box(SDL_FPoint a, SDL_FPoint b, SDL_FPoint d)
{
    constexpr float kAligned = 0.01f;
    if (std::fabs(a.y - b.y) < kAligned && std::fabs(a.x - d.x) < kAligned && b.x > a.x &&
        d.y > a.y)
        return PixelBox{a.x, a.y, b.x, d.y};
    return std::nullopt;
}

}  // namespace candy::sdl
