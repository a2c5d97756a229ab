// Pixel work the painter does on the CPU, on 32-bit surfaces and buffers (ARGB unless said).
// Private to the SDL backend.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace candy::sdl {

// `out` gets `src` drawn with its top-left corner at `origin` and its rows and columns along
// `u` and `v` (whole raster widths, in out's pixels): each pixel the premultiplied blend of the
// four texels around where its centre falls, texels beyond the raster clear.
void resample(const SDL_Surface& src, SDL_Surface& out, SDL_FPoint origin, SDL_FPoint u,
              SDL_FPoint v);

// A button that does not answer: its colours pulled most of the way to grey, a little lighter,
// so it reads as "not now" beside the live ones.
void desaturate(SDL_Surface* s);

// How far in from the raster's edges every texel is opaque, up to two texels; else -1 (any
// 32-bit format with alpha).
int opaque_inset(SDL_Surface* s);

// A white square card of `size` pixels with corners rounded by `radius` and soft edges, to be
// tinted when drawn; null when SDL has no memory for it.
SDL_Surface* rounded_card(int size, float radius);

// A layer of premultiplied colour erased where the masks' shapes (same size) are opaque, each
// pixel scaled by (1 - mask alpha) and left as straight colour for a plain blend.
void erase_under_masks(std::vector<std::uint32_t>& layer, const std::vector<std::uint32_t>& masks);

}  // namespace candy::sdl
