// Masks: the world's items in a mask's sorting range are drawn into a layer of their own, which
// is erased where the masks are opaque (by a custom blend mode, or on the CPU where the renderer
// has none) and put in place.

#include "platform/backend/sdl/painter.hpp"

#include "platform/backend/sdl/surface_pixels.hpp"

#include <utility>

namespace candy::sdl {

void Painter::draw_world(const DrawList& list)
{
    std::vector<const DrawItem*> masks;
    for (const DrawItem& item : list.world)
        if (item.kind == DrawKind::Mask) masks.push_back(&item);
    if (masks.empty()) {
        for (const DrawItem& item : list.world) draw_world_item(item);
        return;
    }

    // Items come sorted by order, so the items that the same masks hide lie side by side:
    // each such run is drawn into a layer of its own, erased by its masks and put in place,
    // and what lies behind the run (the background, lower orders) shows through the holes.
    auto covering = [&](const DrawItem& item) {
        std::vector<const DrawItem*> out;
        for (const DrawItem* m : masks)
            if (item.sorting_order >= m->mask_back && item.sorting_order <= m->mask_front)
                out.push_back(m);
        return out;
    };
    std::vector<const DrawItem*> run;
    std::vector<const DrawItem*> run_masks;
    auto flush = [&] {
        if (!run.empty()) draw_masked_run(run, run_masks);
        run.clear();
    };
    for (const DrawItem& item : list.world) {
        if (item.kind == DrawKind::Mask) continue;
        auto cover = covering(item);
        if (cover.empty()) {
            flush();
            draw_world_item(item);
            continue;
        }
        if (cover != run_masks) flush();
        run_masks = std::move(cover);
        run.push_back(&item);
    }
    flush();
}

void Painter::draw_masked_run(const std::vector<const DrawItem*>& run,
                              const std::vector<const DrawItem*>& masks)
{
    SDL_Texture* base = SDL_GetRenderTarget(renderer_);
    SDL_Texture* target = layer(layer_, SDL_TEXTUREACCESS_TARGET);
    if (!target || SDL_SetRenderTarget(renderer_, target) != 0) {
        // No offscreen layer on this renderer: draw unmasked rather than not at all.
        for (const DrawItem* item : run) draw_world_item(*item);
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    for (const DrawItem* item : run) draw_world_item(*item);

    if (custom_blend_) {
        draw_mask_shapes(masks, erase_mode_);
        SDL_SetRenderTarget(renderer_, base);
        SDL_SetTextureBlendMode(target, premultiplied_mode_);
        SDL_RenderCopy(renderer_, target, nullptr, nullptr);
    } else {
        erase_on_cpu(masks);
        SDL_SetRenderTarget(renderer_, base);
        if (composite_) SDL_RenderCopy(renderer_, composite_, nullptr, nullptr);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// The software renderer has no custom blend modes: the layer and the masks' shapes are read
// back and the layer is erased here, then uploaded with straight alpha for a plain BLEND.
void Painter::erase_on_cpu(const std::vector<const DrawItem*>& masks)
{
    const int n = output_w_ * output_h_;
    const int pitch = output_w_ * 4;
    pixels_.resize(n);
    mask_pixels_.resize(n);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), pitch);

    SDL_Texture* shapes = layer(mask_layer_, SDL_TEXTUREACCESS_TARGET);
    SDL_Texture* out = layer(composite_, SDL_TEXTUREACCESS_STREAMING);
    if (!shapes || !out || SDL_SetRenderTarget(renderer_, shapes) != 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    draw_mask_shapes(masks, SDL_BLENDMODE_BLEND);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, mask_pixels_.data(), pitch);

    erase_under_masks(pixels_, mask_pixels_);
    SDL_UpdateTexture(out, nullptr, pixels_.data(), pitch);
    SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
}

void Painter::draw_mask_shapes(const std::vector<const DrawItem*>& masks, SDL_BlendMode blend)
{
    for (const DrawItem* m : masks) {
        if (!on_output(*m)) continue;
        if (m->sprite.empty()) {
            draw_quad(*m, nullptr, blend, SDL_Color{255, 255, 255, 255});
            continue;
        }
        const Texture& t = textures_.world(*m);
        if (t.texture) draw_quad(*m, t.texture, blend, SDL_Color{255, 255, 255, 255});
    }
}

SDL_Texture* Painter::layer(SDL_Texture*& slot, SDL_TextureAccess access)
{
    if (layer_w_ != output_w_ || layer_h_ != output_h_) {
        for (SDL_Texture** t : {&layer_, &mask_layer_, &composite_})
            if (*t) {
                SDL_DestroyTexture(*t);
                *t = nullptr;
            }
        layer_w_ = output_w_;
        layer_h_ = output_h_;
    }
    if (!slot) {
        slot = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, output_w_, output_h_);
        if (slot) SDL_SetTextureScaleMode(slot, SDL_ScaleModeNearest);
    }
    return slot;
}

}  // namespace candy::sdl
