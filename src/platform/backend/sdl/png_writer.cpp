#include "platform/backend/sdl/png_writer.hpp"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace candy::sdl {

namespace {

struct Sink {
    std::vector<std::uint8_t>* out;
    std::string message;
};

void append(png_structp png, png_bytep data, png_size_t size)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + size);
}

void flush(png_structp) {}

[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    sink->message = message ? message : "?";
    png_longjmp(png, 1);
}

void warn(png_structp, png_const_charp) {}

}  // namespace

bool encode_png(const SDL_Surface& surface, std::vector<std::uint8_t>& png, std::string& error)
{
    if (surface.format->format != SDL_PIXELFORMAT_ARGB8888) {
        error = "the picture is not 32-bit ARGB";
        return false;
    }
    png.clear();
    Sink sink{&png, {}};
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, fail, warn);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        error = "out of memory for the PNG encoder";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(surface.h));
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        error = "cannot encode the PNG: " + sink.message;
        return false;
    }
    png_set_write_fn(writer, &sink, append, flush);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(surface.w),
                 static_cast<png_uint_32>(surface.h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1, runs only, with the "sub" filter: the flat colours and soft gradients of the
    // game's art still pack well, in a fraction of the default's time.
    png_set_compression_level(writer, 1);
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(writer, Z_RLE);
    png_write_info(writer, info);
    // ARGB8888 words lie in memory as B, G, R, A on a little-endian machine.
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN)
        png_set_bgr(writer);
    else
        png_set_swap_alpha(writer);
    for (int y = 0; y < surface.h; ++y)
        rows[static_cast<std::size_t>(y)] =
            static_cast<png_bytep>(surface.pixels) + y * surface.pitch;
    png_write_image(writer, rows.data());
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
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
