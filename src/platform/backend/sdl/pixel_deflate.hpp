// The compressed image data of a screenshot's PNG, made for speed: a zlib stream (one deflate
// block with its own Huffman codes) whose only repeats are of the four bytes just before, the
// one repeat that matters in a frame of flat colours and soft gradients once each row holds the
// differences from the pixel to its left. It packs such frames about as small as zlib's
// fastest level does, in a third of the time. Plain C++: no SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace candy::sdl {

// Appends to `out` a zlib stream (RFC 1950, deflate RFC 1951) that inflates to the `size`
// bytes at `data`.
void pixel_deflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

}  // namespace candy::sdl
