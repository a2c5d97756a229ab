#include "platform/backend/sdl/surface_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace candy::sdl {

// `out` gets `src` drawn with its top-left corner at `origin` and its rows and columns along
// `u` and `v` (whole raster widths, in out's pixels): each pixel the premultiplied blend of the
// four texels around where its centre falls, texels beyond the raster clear.
void resample(const SDL_Surface& src, SDL_Surface& out, SDL_FPoint origin, SDL_FPoint u,
              SDL_FPoint v)
{
    const float det = u.x * v.y - u.y * v.x;
    const int sw = src.w, sh = src.h;
    auto texel = [&](int x, int y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
        return reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(src.pixels) +
                                                      y * src.pitch)[x];
    };
    for (int j = 0; j < out.h; ++j) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(out.pixels) + j * out.pitch);
        for (int i = 0; i < out.w; ++i) {
            const float qx = i + 0.5f - origin.x, qy = j + 0.5f - origin.y;
            const float a = (qx * v.y - qy * v.x) / det, b = (u.x * qy - u.y * qx) / det;
            const float sx = a * sw - 0.5f, sy = b * sh - 0.5f;
            row[i] = 0;
            if (sx < -1 || sy < -1 || sx > sw || sy > sh) continue;
            const int tx = static_cast<int>(std::floor(sx)), ty = static_cast<int>(std::floor(sy));
            const float fx = sx - tx, fy = sy - ty;
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const std::uint32_t p[4] = {texel(tx, ty), texel(tx + 1, ty), texel(tx, ty + 1),
                                        texel(tx + 1, ty + 1)};
            float alpha = 0, r = 0, g = 0, bl = 0;
            for (int k = 0; k < 4; ++k) {
                const float pa = static_cast<float>(p[k] >> 24) * w[k];
                alpha += pa;
                r += static_cast<float>(p[k] >> 16 & 0xff) * pa;
                g += static_cast<float>(p[k] >> 8 & 0xff) * pa;
                bl += static_cast<float>(p[k] & 0xff) * pa;
            }
            if (alpha < 0.5f) continue;
            auto byte = [](float c) {
                return static_cast<std::uint32_t>(std::clamp(std::lround(c), 0L, 255L));
            };
            row[i] =
                byte(alpha) << 24 | byte(r / alpha) << 16 | byte(g / alpha) << 8 | byte(bl / alpha);
        }
    }
}

// A button that does not answer: its colours pulled most of the way to grey, a little lighter,
// so it reads as "not now" beside the live ones.
void desaturate(SDL_Surface* s)
{
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            std::uint32_t p = row[x];
            float r = (p >> 16 & 0xff), g = (p >> 8 & 0xff), b = (p & 0xff);
            float grey = 0.3f * r + 0.59f * g + 0.11f * b;
            auto mix = [&](float c) {
                float v = grey + (c - grey) * 0.2f;
                v = v + (255.0f - v) * 0.25f;
                return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
            };
            row[x] = (p & 0xff000000u) | mix(r) << 16 | mix(g) << 8 | mix(b);
        }
    }
    SDL_UnlockSurface(s);
}

// How far in from the raster's edges every texel is opaque, up to two texels; else -1.
int opaque_inset(SDL_Surface* s)
{
    constexpr int kMostInset = 2;
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel != 4 || f->Amask == 0) return -1;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return -1;
    int inset = 0;
    for (int y = 0; y < s->h && inset >= 0; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & f->Amask) == f->Amask) continue;
            const int edge = std::min({x, y, s->w - 1 - x, s->h - 1 - y});
            if (edge >= kMostInset) {
                inset = -1;
                break;
            }
            inset = std::max(inset, edge + 1);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return inset;
}

SDL_Surface* rounded_card(int size, float radius)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < size; ++x) {
            float px = std::fabs(x + 0.5f - size / 2.0f) - (size / 2.0f - radius);
            float py = std::fabs(y + 0.5f - size / 2.0f) - (size / 2.0f - radius);
            float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f));
            float d = outside + std::min(std::max(px, py), 0.0f) - radius;  // < 0 inside
            float a = std::clamp(0.5f - d / 2.0f, 0.0f, 1.0f);
            row[x] = (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0x00ffffffu;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

void erase_under_masks(std::vector<std::uint32_t>& layer, const std::vector<std::uint32_t>& masks)
{
    const std::size_t n = layer.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = layer[i];
        std::uint32_t a = p >> 24;
        if (a == 0) {
            layer[i] = 0;
            continue;
        }
        std::uint32_t keep = 255 - (masks[i] >> 24);
        std::uint32_t na = (a * keep + 127) / 255;
        // Premultiplied back to straight colour; the erasing scales colour and alpha alike,
        // so the straight colour is that of the layer before erasing.
        auto straight = [&](int shift) {
            std::uint32_t c = (p >> shift) & 0xff;
            return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
        };
        layer[i] = (na << 24) | straight(16) | straight(8) | straight(0);
    }
}

}  // namespace candy::sdl
