// The UI over the world (images, partly filled bars, texts), and the picture that asks for a
// phone held sideways to be turned upright.

#include "platform/backend/sdl/painter.hpp"

#include "platform/backend/sdl/paint_basics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace candy::sdl {

namespace {

// Behind the picture that asks for the phone to be turned upright: the page's own plum.
constexpr SDL_Color kTurnBackground{0x3b, 0x24, 0x40, 255};
constexpr double kTurnRound = 2.4;  // seconds: lying, turning, standing

}  // namespace

void Painter::draw_turn_picture(int output_width, int output_height, double seconds)
{
    textures_.begin_frame();
    output_w_ = output_width;
    output_h_ = output_height;
    if (output_width <= 0 || output_height <= 0) return;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, kTurnBackground.r, kTurnBackground.g, kTurnBackground.b, 255);
    SDL_RenderClear(renderer_);
    // The picture is 4:3, as wide as 60% of the output or as tall as 60% of it, whichever is less.
    const float w = std::min(0.6f * static_cast<float>(output_width),
                             0.6f * static_cast<float>(output_height) * 4.0f / 3.0f);
    const float h = w * 0.75f;
    const SDL_FRect dst{(static_cast<float>(output_width) - w) / 2,
                        (static_cast<float>(output_height) - h) / 2, w, h};
    // Lying for the first fifth of the round, turning up until three fifths, then standing:
    // eased in and out, as the page's own picture moves.
    double t = std::fmod(std::max(seconds, 0.0), kTurnRound) / kTurnRound;
    double k = std::clamp((t - 0.2) / 0.4, 0.0, 1.0);
    k = k * k * (3 - 2 * k);
    const double angle = -90.0 * (1.0 - k);
    for (const char* part : {"turn_arrow", "turn_phone"}) {
        const Texture& tex = textures_.sprite("ui", part, raster_size(w), raster_size(h));
        if (!tex.texture) continue;
        SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopyExF(renderer_, tex.texture, nullptr, &dst,
                          std::strcmp(part, "turn_phone") == 0 ? angle : 0.0, nullptr,
                          SDL_FLIP_NONE);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Painter::draw_ui_item(const DrawItem& item)
{
    if (item.kind == DrawKind::UiText) {
        draw_ui_text(item);
        return;
    }
    if (item.kind != DrawKind::UiImage && item.kind != DrawKind::Sprite) return;
    float fill = std::clamp(item.fill, 0.0f, 1.0f);
    if (fill <= 0.0f) return;
    // A backdrop over the whole reference layout (a loading panel, a full-screen ad) covers
    // the whole screen, cropped rather than squeezed.
    const PixelBox box = ui_output_box(item, viewport_, output_w_, output_h_);
    SDL_FRect dst{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    if (dst.x + dst.w <= 0 || dst.y + dst.h <= 0 || dst.x >= output_w_ || dst.y >= output_h_)
        return;
    SDL_Color color = to_sdl(item.color);
    if (item.sprite.empty()) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return;
    }
    // UI art is rasterised at the rectangle's size on this output: no stretching.
    const Texture& t = textures_.sprite(item.collection, item.sprite, raster_size(dst.w / fill),
                                        raster_size(dst.h));
    SDL_Texture* texture = t.texture;
    SDL_Rect src{0, 0, t.w, t.h};
    if (!texture) {
        texture = textures_.placeholder();
        color = to_sdl(times(item.color, kPlaceholder));
        if (!texture) return;
        SDL_QueryTexture(texture, nullptr, nullptr, &src.w, &src.h);
    }
    // A partly filled image (the loading bar) shows its left part, unsqueezed.
    src.w = std::max(1, static_cast<int>(std::lround(src.w * fill)));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
}

void Painter::draw_ui_text(const DrawItem& item)
{
    if (item.text.empty()) return;
    // Rounded down: a text fitted to its box stays inside it at this screen's scale.
    int pixels = static_cast<int>(std::floor(item.font_size * ui_sy_ + 0.01f));
    if (pixels < 1) return;
    // The draw list has fitted the text to its box (text_fit.hpp): its lines are broken where
    // it says and nowhere else (a wrap of 0), so the window shows the lines the page shows.
    const Texture& t = textures_.text(item, pixels, 0);
    if (!t.texture) return;
    float rx = viewport_.x + item.x * ui_sx_, ry = viewport_.y + item.y * ui_sy_;
    float rw = item.w * ui_sx_, rh = item.h * ui_sy_;
    float x = item.align == TextAlign::Left    ? rx
              : item.align == TextAlign::Right ? rx + rw - t.w
                                               : rx + (rw - t.w) * 0.5f;
    SDL_FRect dst{std::round(x), std::round(ry + (rh - t.h) * 0.5f), static_cast<float>(t.w),
                  static_cast<float>(t.h)};
    SDL_Color color = to_sdl(item.color);
    SDL_SetTextureColorMod(t.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t.texture, color.a);
    SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
}

}  // namespace candy::sdl
