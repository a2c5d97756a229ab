// Draws a frame's draw list on an SDL renderer: the window's GPU renderer and the software
// renderer of the screenshots share this code, so a screenshot shows what the window shows.
// Private to the SDL backend (it includes SDL).
#pragma once

#include "platform/layout/layout.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/draw_list.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace candy::sdl {

class Painter {
public:
    // `note` receives one line per problem worth telling once (missing art, no font).
    Painter(SDL_Renderer* renderer, const ArtLibrary& art,
            std::function<void(const std::string&)> note = {});
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Draws the whole frame into the renderer's current target of that pixel size; with
    // `parts`, just those parts of it, the rest of the target left as it stands (a window whose
    // back buffer still holds the frame before).
    void draw(const DrawList& list, int output_width, int output_height,
              std::span<const SDL_Rect> parts = {});

    // A phone held sideways: instead of the game, a picture of the phone turning upright (no
    // words, for a child who cannot read) on the page's plum, the phone's turn `seconds` into
    // its 2.4 s round.
    void draw_turn_picture(int output_width, int output_height, double seconds);

    // The output's safe frame, which the game is drawn in; bars fill the rest.
    const SafeFrame& viewport() const { return viewport_; }
    // Whether masks are erased on the renderer itself (custom blend modes) or on the CPU.
    bool erases_on_renderer() const { return custom_blend_; }
    // Whether the last frame was drawn in a part only (tests watch the window's redraws).
    bool drew_part() const { return drew_part_; }
    // Sprites rasterised since the painter was made (tests watch the cache with it).
    int rasterisations() const { return rasterisations_; }
    // Large sprites mostly off the output rasterise only the part that shows (on by default;
    // off, a test draws them whole to compare).
    void set_partial_rasters(bool on) { partial_rasters_ = on; }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;  // null: the art is missing, a placeholder is drawn
        int w = 0, h = 0;
        std::uint64_t used = 0;
        // The raster's own pixels (straight alpha), kept where turned art is drawn from them
        // (the software renderer); made ARGB when first turned (upright_pixels).
        mutable SDL_Surface* pixels = nullptr;
        // A strip of a larger raster (part_texture): where it lies in the whole one, which is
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

    void set_scale(const DrawList& list);
    // Lets go of the cache's textures not drawn in the last `keep_frames` frames.
    void let_go_unused(std::unordered_map<std::string, Texture>& cache, std::uint64_t keep_frames);
    void clear_sprites();
    // The sprite rasterised at w x h output pixels, once per size.
    const Texture& sprite_texture(const std::string& collection, const std::string& sprite, int w,
                                  int h, bool muted = false);
    std::pair<int, int> world_raster_size(const DrawItem& item) const;
    const Texture& world_texture(const DrawItem& item);
    void keep_pixels(Texture& t, SDL_Surface* surface) const;
    static SDL_Surface* upright_pixels(const Texture& t);
    const Texture* part_texture(const DrawItem& item);
    // A drawing's text, once it is read and the SVG loader can take it; else says why, once.
    std::optional<std::string> art_text(const std::string& collection, const std::string& sprite);
    SDL_Texture* placeholder();
    TTF_Font* font(int pixels);
    const Texture& text_texture(const DrawItem& item, int pixels, int wrap, std::string& key);

    // One part of the frame (`only`), or all of it (null).
    void draw_part(const DrawList& list, const SDL_Rect* only);
    void draw_world(const DrawList& list);
    // Whether the item, upright, draws opaque art over every pixel of this frame's clip.
    bool opaque_over_clip(const DrawItem& item, const Texture& t) const;
    // Whether the first world item drawn is such art, so nothing drawn before it shows.
    bool first_covers(const DrawList& list);
    void draw_world_item(const DrawItem& item);
    void draw_masked_run(const std::vector<const DrawItem*>& run,
                         const std::vector<const DrawItem*>& masks);
    void erase_on_cpu(const std::vector<const DrawItem*>& masks);
    bool on_output(const SDL_Vertex (&v)[4]) const;
    bool on_output(const DrawItem& item) const;
    // Where a world item standing upright and unflipped lies on the output (what draw_quad
    // draws with a plain copy); nothing for a turned one.
    std::optional<PixelBox> upright_rect(const DrawItem& item) const;
    void draw_quad(const DrawItem& item, SDL_Texture* texture, SDL_BlendMode blend,
                   SDL_Color color);
    void draw_strip(const DrawItem& item, const Texture& strip, SDL_Color color);
    // A turned or mirrored sprite on the software renderer, resampled smoothly from its raster.
    bool draw_turned(const DrawItem& item, const Texture& upright, SDL_Color color);
    void draw_ui_item(const DrawItem& item);
    void draw_ui_text(const DrawItem& item);
    SDL_FPoint to_screen(Vec3 world) const;
    SDL_Texture* layer(SDL_Texture*& slot, SDL_TextureAccess access);

    SDL_Renderer* renderer_;
    const ArtLibrary& art_;
    std::function<void(const std::string&)> note_;
    std::set<std::string> noted_;
    void note_once(const std::string& line);

    SafeFrame viewport_{0, 0, 0, 0};
    SDL_Rect clip_{0, 0, 0, 0};  // what this frame draws: the output, or a part of it
    int output_w_ = 0, output_h_ = 0;
    float world_ppu_ = 0;          // output pixels per world unit
    float ui_sx_ = 0, ui_sy_ = 0;  // output pixels per reference pixel
    ScreenView view_;              // this frame's camera on the output

    std::unordered_map<std::string, Texture> sprites_;
    // Turned sprites, one raster for each way they stand on the output (software renderer).
    std::unordered_map<std::string, Texture> turned_;
    bool software_ = false;
    std::unordered_map<std::string, Texture> texts_;
    std::map<int, TTF_Font*> fonts_;
    bool font_missing_ = false;
    bool ttf_ready_ = false;
    SDL_Texture* placeholder_ = nullptr;

    // Masks: what the masked orders are drawn into, then erased where the masks are opaque.
    SDL_Texture* layer_ = nullptr;
    SDL_Texture* mask_layer_ = nullptr;  // CPU erasing: the masks' shapes
    SDL_Texture* composite_ = nullptr;   // CPU erasing: the erased layer, uploaded
    int layer_w_ = 0, layer_h_ = 0;
    bool custom_blend_ = false;
    SDL_BlendMode erase_mode_ = SDL_BLENDMODE_NONE;
    SDL_BlendMode premultiplied_mode_ = SDL_BLENDMODE_NONE;
    std::vector<std::uint32_t> pixels_, mask_pixels_;

    bool partial_rasters_ = true;
    bool drew_part_ = false;
    std::uint64_t frame_ = 0;
    int rasterisations_ = 0;
};

}  // namespace candy::sdl
