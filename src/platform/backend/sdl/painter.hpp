// Draws a frame's draw list on an SDL renderer: the window's GPU renderer and the software
// renderer of the screenshots share this code, so a screenshot shows what the window shows.
// Private to the SDL backend (it includes SDL).
#pragma once

#include "platform/backend/sdl/texture_cache.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/draw_list.hpp"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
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
    // Parts drawn over the still items under them as read back once (tests watch it).
    int parts_over_still() const { return parts_over_still_; }
    // Sprites rasterised since the painter was made (tests watch the cache with it).
    int rasterisations() const { return textures_.rasterisations(); }
    // Rasters read back from the store that earlier runs kept.
    int rasters_read_back() const { return textures_.rasters_read_back(); }
    // Large sprites mostly off the output rasterise only the part that shows (on by default;
    // off, a test draws them whole to compare).
    void set_partial_rasters(bool on) { textures_.set_partial_rasters(on); }

private:
    using Texture = TextureCache::Texture;

    void set_scale(const DrawList& list);
    const Texture* part_texture(const DrawItem& item);

    // The frame and the world's items (painter.cpp)
    // One part of the frame (`only`), or all of it (null).
    void draw_part(const DrawList& list, const SDL_Rect* only);
    // Whether the item, upright, draws opaque art over every pixel of this frame's clip.
    bool opaque_over_clip(const DrawItem& item, const Texture& t) const;
    // Whether the first world item drawn is such art, so nothing drawn before it shows.
    bool first_covers(const DrawList& list);
    void draw_world_item(const DrawItem& item);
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
    SDL_FPoint to_screen(Vec3 world) const;

    // Masks (painter_masks.cpp)
    void draw_world(const DrawList& list);
    void draw_masked_run(const std::vector<const DrawItem*>& run,
                         const std::vector<const DrawItem*>& masks);
    void erase_on_cpu(const std::vector<const DrawItem*>& masks);
    // The masks' shapes drawn in white with that blend mode.
    void draw_mask_shapes(const std::vector<const DrawItem*>& masks, SDL_BlendMode blend);
    SDL_Texture* layer(SDL_Texture*& slot, SDL_TextureAccess access);

    // A part drawn again (painter_base.cpp): only the items that meet it, over the still
    // items under them as they were read back once. False where masks are drawn.
    bool draw_part_over_base(const DrawList& list);
    void draw_item(const DrawList& list, std::size_t i);
    bool meets_clip(const DrawItem& item, bool world) const;
    void keep_base(const DrawList& list, std::size_t still);

    // The UI (painter_ui.cpp)
    void draw_ui_item(const DrawItem& item);
    void draw_ui_text(const DrawItem& item);

    SDL_Renderer* renderer_;
    TextureCache textures_;

    SafeFrame viewport_{0, 0, 0, 0};
    SDL_Rect clip_{0, 0, 0, 0};  // what this frame draws: the output, or a part of it
    int output_w_ = 0, output_h_ = 0;
    float ui_sx_ = 0, ui_sy_ = 0;  // output pixels per reference pixel
    ScreenView view_;              // this frame's camera on the output

    // Masks: what the masked orders are drawn into, then erased where the masks are opaque.
    SDL_Texture* layer_ = nullptr;
    SDL_Texture* mask_layer_ = nullptr;  // CPU erasing: the masks' shapes
    SDL_Texture* composite_ = nullptr;   // CPU erasing: the erased layer, uploaded
    int layer_w_ = 0, layer_h_ = 0;
    bool custom_blend_ = false;
    SDL_BlendMode erase_mode_ = SDL_BLENDMODE_NONE;
    SDL_BlendMode premultiplied_mode_ = SDL_BLENDMODE_NONE;
    std::vector<std::uint32_t> pixels_, mask_pixels_;

    bool drew_part_ = false;

    // The frame before's list, and what stood still under a change: the first `base_count_`
    // items (in drawing order) of `base_list_`, as drawn, in `base_` where `base_parts_` lie.
    DrawList previous_;
    DrawList base_list_;
    std::size_t base_count_ = 0;
    SDL_Texture* base_ = nullptr;
    int base_w_ = 0, base_h_ = 0;
    std::vector<SDL_Rect> base_parts_;
    std::vector<std::uint32_t> base_pixels_;
    int parts_over_still_ = 0;
};

}  // namespace candy::sdl
