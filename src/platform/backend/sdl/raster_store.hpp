// The art's rasters kept across runs, in the user's cache folder: the same drawing at the same
// size by the same rasteriser is read back instead of drawn again (the splash's backdrop alone
// takes some 20 ms to draw). Private to the SDL backend.
//
// An entry is named by the drawing's bytes and the size asked for, and holds them again beside
// the rasteriser's version and a check of its pixels: one that is cut short, changed, made by
// another rasteriser or for other bytes is never used, but drawn again and written anew.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace candy::sdl {

class RasterStore {
public:
    // What the store may hold before its oldest entries go.
    static constexpr std::uintmax_t kDefaultMostBytes = std::uintmax_t{256} << 20;

    // Entries in `folder`, made when first written to; an empty path keeps nothing.
    explicit RasterStore(std::filesystem::path folder,
                         std::uintmax_t most_bytes = kDefaultMostBytes);

    // The user's cache folder for rasters: $XDG_CACHE_HOME/candy/rasters, else
    // ~/.cache/candy/rasters; empty when neither is known (an XDG_CACHE_HOME that is not an
    // absolute path counts as unset).
    static std::filesystem::path user_folder();

    // The drawing at w x h, exactly as rasterise_svg draws it: read from the store, or drawn and
    // kept there. Null, with SDL's error set, when it cannot be drawn.
    SDL_Surface* rasterise(std::string_view svg, int w, int h);

    // Rasters read back and rasters written since the store was made (tests watch it).
    int read_back() const { return read_back_; }
    int written() const { return written_; }

    // The file an entry for this drawing at this size lives in.
    std::filesystem::path entry_path(std::string_view svg, int w, int h) const;

private:
    SDL_Surface* read_entry(const std::filesystem::path& file, std::string_view svg, int w,
                            int h) const;
    void write_entry(const std::filesystem::path& file, std::string_view svg, int w, int h,
                     const SDL_Surface& raster);
    void make_room(std::uintmax_t bytes);

    std::filesystem::path folder_;
    std::uintmax_t most_bytes_;
    // The folder's size as last counted, once it is first written to in this run; -1 not yet.
    std::intmax_t bytes_ = -1;
    int read_back_ = 0;
    int written_ = 0;
};

}  // namespace candy::sdl
