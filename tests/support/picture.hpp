// Reading a PNG back in a test (the candies kept, screenshots): RGBA pixels, rows top-down.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace candy::test {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The colour at (x, y), each channel 0..255.
    std::array<int, 4> at(int x, int y) const
    {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Null when the file is not a picture (or this build reads none).
std::optional<Pixels> read_picture(const std::filesystem::path& file);

}  // namespace candy::test
