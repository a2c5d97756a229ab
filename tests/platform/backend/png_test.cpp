// The screenshots' own PNG encoder: its deflate streams inflate to what went in, whatever the
// bytes, and a picture read back is the picture written.
#include "platform/backend/sdl/pixel_deflate.hpp"
#include "platform/backend/sdl/png_writer.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace candy {
namespace {

// Steps a linear congruential generator that wraps modulo 2^32, so a seed gives the same numbers
// on every run. Multiplier and increment are odd, so the state's lowest bit merely alternates; the
// shift drops the eight low bits. From seed 1 the state becomes 1015568748 and the result 3967065,
// whose low byte, 89, is the first byte of noise.
std::uint32_t next(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

TEST(PixelDeflate, InflatesToWhatWentIn)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing", {}});
    cases.push_back({"one byte", {7}});
    cases.push_back({"one pixel", {1, 2, 3, 4}});
    cases.push_back({"a pixel and its repeat, then a stray byte", {9, 8, 7, 6, 9, 8, 7, 6, 5}});
    cases.push_back({"long runs, past the longest repeat", std::vector<std::uint8_t>(100003, 0)});
    std::vector<std::uint8_t> pattern;
    for (int i = 0; i < 5000; ++i)
        for (std::uint8_t b : {3, 250, 0, 17}) pattern.push_back(b);
    pattern.insert(pattern.end(), {1, 2, 3});
    cases.push_back({"a pixel pattern", pattern});
    std::uint32_t seed = 1;
    std::vector<std::uint8_t> noise(20000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(next(seed));
    cases.push_back({"noise: every byte value, no repeats", noise});
    // Counts growing as Fibonacci numbers make a Huffman tree some 25 deep: the codes must be
    // held to deflate's 15 bits.
    std::vector<std::uint8_t> skewed;
    // Symbol s * 9 occurs as often as the Fibonacci numbers grow: 1, 1, 2, 3, 5 and so on, 317810
    // bytes in all. The largest is 25 * 9 = 225, so the 26 symbols stay distinct in a byte.
    std::uint32_t a = 1, b = 1;
    for (int s = 0; s < 26; ++s) {
        skewed.insert(skewed.end(), a, static_cast<std::uint8_t>(s * 9));
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    // Shuffled, because in order the bytes would be long runs that compress as repeats, and the
    // literal counts would lose their skew.
    for (std::size_t i = skewed.size() - 1; i > 0; --i)
        std::swap(skewed[i], skewed[next(seed) % (i + 1)]);
    cases.push_back({"skewed counts", skewed});
    std::vector<std::uint8_t> mixed = noise;
    mixed.insert(mixed.end(), 700, 5);
    mixed.insert(mixed.end(), pattern.begin(), pattern.begin() + 1001);
    // The 1001 bytes before this end one past a whole pixel, so this copy of the noise starts at
    // offset 21701, not a multiple of four.
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 333);
    cases.push_back({"noise, runs and patterns in turn", mixed});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> z = {0xaa};  // appended to what is there
        sdl::pixel_deflate(c.data.data(), c.data.size(), z);
        ASSERT_EQ(z[0], 0xaa);
        // The spare byte lets a stream that inflates to one byte too many show as a difference.
        // uncompress sets size to the real length, and it expects the zlib header and checksum, so
        // bare deflate data would fail.
        std::vector<std::uint8_t> back(c.data.size() + 1);
        uLongf size = back.size();
        ASSERT_EQ(uncompress(back.data(), &size, z.data() + 1, z.size() - 1), Z_OK);
        back.resize(size);
        EXPECT_EQ(back, c.data);
    }
}

TEST(PngWriter, APictureReadBackIsThePictureWritten)
{
    // An odd width, colour gradients, alpha from clear to opaque, and flat runs; in the tall
    // one, every row the codes are made from is flat and the others are not.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{300, 4}, std::pair{41, 90}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        std::uint32_t seed = 3;
        for (int y = 0; y < h; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                // max keeps a width of 1 from dividing by zero. The gradient serves up to x = w /
                // 2: at width 37, x = 18 gives 18 * 255 / 36 = 127, and the flat pixels to its
                // right are opaque.
                const std::uint32_t alpha =
                    static_cast<std::uint32_t>(x * 255 / std::max(1, w - 1));
                const bool flat = x > w / 2 || (h >= 64 && y % 4 == 0);
                row[x] = flat ? 0xff336699u
                              : alpha << 24 | (x * 7 & 0xff) << 16 | (y * 11 & 0xff) << 8 |
                                    (next(seed) & 0xff);
            }
        }
        std::vector<std::uint8_t> png;
        std::string error;
        ASSERT_TRUE(sdl::encode_png(*s, png, error)) << error;
        SDL_Surface* read =
            IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
        ASSERT_NE(read, nullptr) << IMG_GetError();
        // The loader picks its own pixel format, so its picture is brought to the source's before
        // whole words are compared.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(read);
        ASSERT_NE(argb, nullptr);
        // Sizes come first: the loop below indexes both surfaces by w and h, and would read past
        // the end of a smaller picture.
        ASSERT_EQ(argb->w, w);
        ASSERT_EQ(argb->h, h);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto at = [&](SDL_Surface* p) {
                    return reinterpret_cast<const std::uint32_t*>(
                        static_cast<const Uint8*>(p->pixels) + y * p->pitch)[x];
                };
                differing += at(argb) != at(s);
            }
        EXPECT_EQ(differing, 0);
        SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
    }
}

}  // namespace
}  // namespace candy
