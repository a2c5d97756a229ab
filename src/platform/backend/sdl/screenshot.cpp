/*
 * Draw lists are painted into memory by SDL's software renderer, then turned into a PNG on disk or
 * in a byte vector. Each function returned here holds its own canvas, shared by that function's
 * copies, so calls on them must not overlap. A call first prepares the canvas, which rebuilds it
 * only for a new size or art library, then draws, presents and reads the surface's pixels.
 */
#include "platform/backend/sdl/painter.hpp"
#include "platform/backend/sdl/png_writer.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"
#include "platform/render/picture.hpp"

#include <SDL_image.h>

#include <memory>

namespace candy {

namespace {

// One software renderer kept between screenshots of the same size, so that a script that
// takes many pictures rasterises its art once.
struct SoftwareCanvas {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::Painter> painter;
    // Compared by address only: a change inside the same library does not rebuild the painter.
    const ArtLibrary* art = nullptr;
    int w = 0, h = 0;
    ArtNote note;

    ~SoftwareCanvas() { release(); }
    // Users go before what they use: the painter, then its renderer, then the surface drawn into.
    // The size and library stay stale, which is harmless because prepare tests the renderer first.
    void release()
    {
        painter.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        renderer = nullptr;
        surface = nullptr;
    }
    // On failure the canvas is left empty, so the next call tries again from the start.
    bool prepare(int width, int height, const ArtLibrary& library, std::string& error)
    {
        if (renderer && w == width && h == height && art == &library) return true;
        release();
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            error = std::string("cannot make a software renderer: ") + SDL_GetError();
            release();
            return false;
        }
        // A blit from this surface then copies alpha as it is, instead of blending with what lies
        // beneath.
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        painter = std::make_unique<sdl::Painter>(renderer, library, note);
        w = width;
        h = height;
        art = &library;
        return true;
    }
};

}  // namespace

ScreenshotWriter sdl_screenshot_writer(ArtNote note)
{
    // Shared because std::function needs a copyable target, while a copied canvas would free its
    // surface and renderer twice.
    auto canvas = std::make_shared<SoftwareCanvas>();
    canvas->note = std::move(note);
    return [canvas](const DrawList& list, int width, int height, const std::filesystem::path& file,
                    const ArtLibrary& art, std::string& error) {
        // The largest size let through, 16384 x 16384 at 4 bytes a pixel, already takes 1 GiB.
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
            error = "screenshot size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is not a picture size";
            return false;
        }
        if (!canvas->prepare(width, height, art, error)) return false;
        canvas->painter->draw(list, width, height);
        // SDL may still be queuing draw commands; presenting carries them out before the pixels
        // are read.
        SDL_RenderPresent(canvas->renderer);
        return sdl::write_png(*canvas->surface, file, error);
    };
}

PicturePainter sdl_picture_painter(ArtNote note)
{
    auto canvas = std::make_shared<SoftwareCanvas>();
    canvas->note = std::move(note);
    return [canvas](const PictureFrame& f, const ArtLibrary& art, std::vector<std::uint8_t>& png,
                    std::string& error) {
        if (!canvas->prepare(f.width, f.height, art, error)) return false;
        canvas->painter->draw(f.list, f.width, f.height);
        SDL_RenderPresent(canvas->renderer);
        SDL_Surface* square =
            SDL_CreateRGBSurfaceWithFormat(0, f.size, f.size, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!square) {
            error = std::string("cannot make the picture: ") + SDL_GetError();
            return false;
        }
        // A crop reaching past the canvas is clipped, and the uncovered part of the square stays
        // transparent, as SDL created it.
        SDL_Rect from{f.crop_x, f.crop_y, f.size, f.size};
        SDL_BlitSurface(canvas->surface, &from, square, nullptr);
        // A PNG of this size is never near twice its raw pixels.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(f.size) * f.size * 8 + 65536);
        // The stream cannot outgrow the buffer: at size 256 it has 589824 bytes, for 262144 of raw
        // pixels.
        SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
        // The 0 leaves the stream open, so its position can still be read as the PNG's length.
        bool ok = rw && IMG_SavePNG_RW(square, rw, 0) == 0;
        Sint64 length = rw ? SDL_RWtell(rw) : 0;
        if (rw) SDL_RWclose(rw);
        SDL_FreeSurface(square);
        if (!ok || length <= 0) {
            error = std::string("cannot encode the picture: ") + SDL_GetError();
            return false;
        }
        buffer.resize(static_cast<std::size_t>(length));
        // Reached only on success: after a failure the caller's bytes are untouched.
        png = std::move(buffer);
        return true;
    };
}

}  // namespace candy
