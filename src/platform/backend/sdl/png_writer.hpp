// PNG files of the software renderer's pictures, written for speed: a screenshot is taken in
// the middle of a run, and a general deflater spends on it a good part of what drawing the
// frame cost. Rows go through the "sub" filter and pixel_deflate.hpp's deflater.
// Private to the SDL backend (it includes SDL).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace candy::sdl {

// `surface` is 32-bit ARGB8888 (alpha kept). False with `error` set when it cannot be encoded.
bool encode_png(const SDL_Surface& surface, std::vector<std::uint8_t>& png, std::string& error);
// Encodes and writes the file; the error names the file.
bool write_png(const SDL_Surface& surface, const std::filesystem::path& file, std::string& error);

}  // namespace candy::sdl
