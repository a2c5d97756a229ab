// The recorded playthrough replayed by the web build's toolchain under node: the same game
// libraries as the page, compared with the digests the native replay test keeps.
//   node candy_replay_node.js [K N]     part K of N (from 0), to play parts side by side
#include "replay/replay.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// The page paints the candy's picture on a browser canvas, which node has not: here it is a
// clear square of the size asked (the state keeps the pictures' names, not their pixels).
candy::PicturePainter clear_picture_painter()
{
    return [](const candy::PictureFrame& frame, const candy::ArtLibrary&,
              std::vector<std::uint8_t>& png, std::string& error) {
        if (frame.size <= 0) {
            error = "no picture of no size";
            return false;
        }
        const auto side = static_cast<std::uint32_t>(frame.size);
        png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::vector<std::uint8_t> header;
        put32(header, side);
        put32(header, side);
        header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
        chunk(png, "IHDR", header);
        // Every row: filter 0 and transparent pixels, in stored (uncompressed) deflate blocks.
        const std::size_t row = 1 + 4 * std::size_t{side};
        const std::size_t raw = row * side;
        std::vector<std::uint8_t> z = {0x78, 0x01};
        for (std::size_t done = 0; done < raw;) {
            const std::size_t n = std::min<std::size_t>(65535, raw - done);
            done += n;
            z.push_back(done == raw ? 1 : 0);
            z.push_back(static_cast<std::uint8_t>(n));
            z.push_back(static_cast<std::uint8_t>(n >> 8));
            z.push_back(static_cast<std::uint8_t>(~n));
            z.push_back(static_cast<std::uint8_t>(~n >> 8));
            z.insert(z.end(), n, 0);
        }
        // The Adler-32 of zeros: its first sum stays 1, its second adds that 1 for every byte.
        put32(z, static_cast<std::uint32_t>((raw % 65521) << 16 | 1));
        chunk(png, "IDAT", z);
        chunk(png, "IEND", {});
        return true;
    };
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        int k = 0, n = 1;
        if (argc == 3) {
            k = std::atoi(argv[1]);
            n = std::atoi(argv[2]);
        } else if (argc != 1) {
            std::fprintf(stderr, "usage: node candy_replay_node.js [PART PARTS]\n");
            return 2;
        }
        const candy::replay::Part part =
            candy::replay::part({CANDY_ASSETS_DIR, CANDY_PLAYTHROUGH_DIR, clear_picture_painter()},
                                candy::replay::read_lines(CANDY_REPLAY_DIGEST), k, n);
        const std::vector<std::string> got = candy::replay::play(part.setup);
        const std::string difference = candy::replay::first_difference(got, part.want);
        if (!difference.empty()) {
            std::fprintf(stderr, "node replay: %s\n", difference.c_str());
            return 1;
        }
        std::printf(
            "node replay: %zu seconds of the playthrough (part %d of %d) as the native "
            "build plays them\n",
            got.size(), k + 1, n);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "node replay: %s\n", e.what());
        return 1;
    }
}
