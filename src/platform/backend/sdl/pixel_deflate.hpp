// The compressed image data of a screenshot's PNG, made for speed: a zlib stream (one deflate
// block with its own Huffman codes) whose only repeats are of the four bytes just before, the
// one repeat that matters in a frame of flat colours and soft gradients once each row holds the
// differences from the pixel to its left. It packs such frames within a few percent of zlib's
// fastest level, in well under half the time. Plain C++: no SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace candy::sdl {

// A zlib stream (RFC 1950, deflate RFC 1951) written piece by piece, so that a picture's rows
// need not be held all at once: the codes are made from the pieces counted (some rows stand
// for the rest; every byte value gets a code all the same), then the pieces are put, each
// packed on its own (no repeat reaches into the piece before).
class PixelDeflater {
public:
    PixelDeflater();
    void count(const std::uint8_t* data, std::size_t size);
    // Appends the stream's header and codes to `out`, which the pieces follow.
    void begin(std::vector<std::uint8_t>& out);
    void put(const std::uint8_t* data, std::size_t size);
    void end();

private:
    void put(std::uint32_t bits, int count);  // first bit lowest, at most 32

    std::vector<std::uint32_t> freq_;
    std::vector<std::uint8_t> lengths_;
    std::vector<std::uint16_t> codes_;
    std::vector<std::uint8_t>* out_ = nullptr;
    std::uint64_t buffer_ = 0;
    int used_ = 0;
    unsigned long adler_ = 0;
};

// Appends to `out` a zlib stream that inflates to the `size` bytes at `data` (counted whole).
void pixel_deflate(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

}  // namespace candy::sdl
