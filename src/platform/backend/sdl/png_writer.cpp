#include "platform/backend/sdl/png_writer.hpp"

#include "platform/backend/sdl/pixel_deflate.hpp"

#include <zlib.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

namespace candy::sdl {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Closes the chunk whose length field starts at `start`: its length and its check.
void close_chunk(std::vector<std::uint8_t>& out, std::size_t start)
{
    const std::size_t length = out.size() - start - 8;
    for (int k = 0; k < 4; ++k)
        out[start + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(length >> (24 - 8 * k));
    const uLong crc = crc32_z(crc32(0, nullptr, 0), out.data() + start + 4, length + 4);
    put32(out, static_cast<std::uint32_t>(crc));
}

std::size_t open_chunk(std::vector<std::uint8_t>& out, const char (&type)[5])
{
    const std::size_t start = out.size();
    put32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

}  // namespace

bool encode_png(const SDL_Surface& surface, std::vector<std::uint8_t>& png, std::string& error)
{
    if (surface.format->format != SDL_PIXELFORMAT_ARGB8888) {
        error = "the picture is not 32-bit ARGB";
        return false;
    }
    const std::size_t w = static_cast<std::size_t>(surface.w),
                      h = static_cast<std::size_t>(surface.h);
    // 8-bit RGBA rows, each with the "sub" filter: every byte less the same byte of the pixel
    // to its left, so that flat colour and soft gradients become runs the deflater packs.
    const std::size_t row_bytes = 1 + 4 * w;
    std::vector<std::uint8_t> row(row_bytes);
    auto filter = [&](std::size_t y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface.pixels) +
            y * static_cast<std::size_t>(surface.pitch));
        std::uint8_t* out = row.data();
        *out++ = 1;
        for (std::size_t x = 0; x < w; ++x, out += 4) {
            const std::uint32_t p = in[x], left = x > 0 ? in[x - 1] : 0;  // clear before the row
            // Each byte less its left neighbour's, no borrow between bytes.
            constexpr std::uint32_t kHigh = 0x80808080u;
            const std::uint32_t d = ((p | kHigh) - (left & ~kHigh)) ^ ((p ^ ~left) & kHigh);
            // A, R, G, B (high to low) to the file's R, G, B, A.
            const std::uint32_t rgba =
                (d >> 16 & 0xffu) | (d & 0xff00u) | (d & 0xffu) << 16 | (d & 0xff000000u);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out, &rgba, 4);
            } else {
                for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(rgba >> (8 * k));
            }
        }
    };
    // The codes are made from every fourth row of a tall picture: its rows are much alike.
    PixelDeflater deflater;
    const std::size_t step = h >= 64 ? 4 : 1;
    for (std::size_t y = 0; y < h; y += step) {
        filter(y);
        deflater.count(row.data(), row.size());
    }
    png.clear();
    png.reserve(row_bytes * h / 8 + 1024);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.insert(png.end(), kSignature, kSignature + 8);
    std::size_t chunk = open_chunk(png, "IHDR");
    put32(png, static_cast<std::uint32_t>(w));
    put32(png, static_cast<std::uint32_t>(h));
    // 8 bits a sample, RGBA, deflate, adaptive filters (each row names its own), no interlace.
    png.insert(png.end(), {8, 6, 0, 0, 0});
    close_chunk(png, chunk);
    chunk = open_chunk(png, "IDAT");
    deflater.begin(png);
    for (std::size_t y = 0; y < h; ++y) {
        filter(y);
        deflater.put(row.data(), row.size());
    }
    deflater.end();
    close_chunk(png, chunk);
    close_chunk(png, open_chunk(png, "IEND"));
    return true;
}

bool write_png(const SDL_Surface& surface, const std::filesystem::path& file, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!encode_png(surface, bytes, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.string().c_str(), "wb"),
                                                        std::fclose);
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() ||
        std::fflush(out.get()) != 0) {
        error = "cannot write the screenshot " + file.string();
        return false;
    }
    return true;
}

}  // namespace candy::sdl
