// The painter's textures: the art rasterised at the sizes it is drawn at (whole, or the strip of
// it that shows), pictures of the game's own, turned art resampled (the software renderer),
// texts, and a placeholder card for art that is missing. Each is made the first time it is
// asked for and kept: sprites while the scale stays, turned art and texts while they are drawn.
// Private to the SDL backend.
#pragma once

#include "platform/backend/sdl/raster_store.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/draw_list.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace candy::sdl {

class TextureCache {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;  // null: the art is missing, a placeholder is drawn
        int w = 0, h = 0;
        std::uint64_t used = 0;
        // The raster's own pixels (straight alpha), kept where turned art is drawn from them
        // (the software renderer); made ARGB when first turned (upright_pixels).
        mutable SDL_Surface* pixels = nullptr;
        // A strip of a larger raster (part): where it lies in the whole one, which is
        // full_w x full_h texels.
        SDL_Rect strip{0, 0, 0, 0};
        int full_w = 0, full_h = 0;
        // How far in from its edges every texel's alpha is whole (a backdrop, its last
        // column smoothed); -1: not so. Where such art covers a part drawn again, nothing
        // under it shows and the part is not cleared first (GPU renderers).
        int opaque_inset = -1;
        // Gives back the texture and the kept pixels.
        void release();
    };

    // `note` receives one line per problem worth telling once (missing art, no font).
    TextureCache(SDL_Renderer* renderer, const ArtLibrary& art,
                 std::function<void(const std::string&)> note);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Whether the renderer is the software one, which draws turned art from kept pixels.
    bool software() const { return software_; }

    // A frame begins: what is drawn in it is stamped with it.
    void begin_frame() { ++frame_; }
    // A frame is drawn: turned art and texts not drawn for a while are let go.
    void let_go_unused();
    // Art is rasterised for the output's scale (output pixels per world unit, and per reference
    // pixel across and down): a new scale lets go of every sprite's raster, and only a new one.
    void set_scale(float world_ppu, float ui_sx, float ui_sy);

    // The sprite rasterised at w x h output pixels, once per size.
    const Texture& sprite(const std::string& collection, const std::string& sprite, int w, int h,
                          bool muted = false);
    // A world item's sprite at its raster size (world_raster_size).
    const Texture& world(const DrawItem& item);
    // The raster size of a world item's sprite at this scale, in steps as its object swells.
    std::pair<int, int> world_raster_size(const DrawItem& item) const;
    // A large upright sprite lying at `at` on an output of that size of which only a strip
    // shows: that strip alone rasterised (its texels where the whole raster's would be, drawn
    // by the painter's draw_strip). Null when the item is not such a sprite.
    const Texture* part(const DrawItem& item, const PixelBox& at, int output_w, int output_h);
    // The upright raster drawn turned: `origin`, `u` and `v` as in resample, into a w x h raster
    // of the output's pixels (software renderer). Its texture is null when it cannot be made.
    const Texture& turned(const Texture& upright, SDL_FPoint origin, SDL_FPoint u, SDL_FPoint v,
                          int w, int h);
    // The item's text in white at that font size, wrapped at `wrap` pixels.
    const Texture& text(const DrawItem& item, int pixels, int wrap);
    // A soft white card that stands in for missing art, tinted when drawn.
    SDL_Texture* placeholder();

    // Sprites rasterised since the cache was made (tests watch the cache with it).
    int rasterisations() const { return rasterisations_; }
    // Rasters read back from the store that earlier runs kept.
    int rasters_read_back() const { return rasters_.read_back(); }
    // Large sprites mostly off the output rasterise only the part that shows (on by default;
    // off, a test draws them whole to compare).
    void set_partial_rasters(bool on) { partial_rasters_ = on; }

private:
    struct Strip;
    std::optional<Strip> strip_of(const DrawItem& item, Vec2 native, const PixelBox& at,
                                  int output_w, int output_h) const;
    SDL_Surface* rasterise_strip(const DrawItem& item, Vec2 native, const Strip& s);
    Texture strip_texture(SDL_Surface* part, const Strip& s, const PixelBox& at);
    void picture_texture(Texture& t, const std::string& sprite);
    void art_texture(Texture& t, const std::string& collection, const std::string& sprite,
                     bool muted);
    void clear_sprites();
    void let_go_unused(std::unordered_map<std::string, Texture>& cache, std::uint64_t keep_frames);
    void keep_pixels(Texture& t, SDL_Surface* surface) const;
    static SDL_Surface* upright_pixels(const Texture& t);
    // A drawing's text, once it is read and the SVG loader can take it; else says why, once.
    std::optional<std::string> art_text(const std::string& collection, const std::string& sprite);
    TTF_Font* font(int pixels);
    void note_once(const std::string& line);

    SDL_Renderer* renderer_;
    const ArtLibrary& art_;
    std::function<void(const std::string&)> note_;
    std::set<std::string> noted_;
    bool software_ = false;

    float world_ppu_ = 0;  // output pixels per world unit
    float ui_sx_ = 0, ui_sy_ = 0;
    std::uint64_t frame_ = 0;

    std::unordered_map<std::string, Texture> sprites_;
    // Turned sprites, one raster for each way they stand on the output (software renderer).
    std::unordered_map<std::string, Texture> turned_;
    std::unordered_map<std::string, Texture> texts_;
    std::string text_key_;
    std::map<int, TTF_Font*> fonts_;
    // The game's own font as its asset source gave it: every size is opened over these bytes,
    // which must outlive the fonts.
    std::string font_bytes_;
    bool font_missing_ = false;
    bool ttf_ready_ = false;
    SDL_Texture* placeholder_ = nullptr;

    // Rasters kept across runs in the user's cache folder.
    RasterStore rasters_{RasterStore::user_folder()};
    bool partial_rasters_ = true;
    int rasterisations_ = 0;
};

}  // namespace candy::sdl
