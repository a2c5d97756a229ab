// Draws a frame's draw list on an SDL renderer.
//
// [SECTION] Set-up
// [SECTION] The frame
// [SECTION] World items   quads, strips of large sprites, turned art on the software renderer
//
// Masks are drawn in painter_masks.cpp, the UI in painter_ui.cpp, and the textures are the
// texture cache's.

#include "platform/backend/sdl/painter.hpp"

#include "platform/backend/sdl/paint_basics.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace candy::sdl {

namespace {

// A muted sprite lets some of what lies behind it through, on top of its greyed colours.
constexpr Color kMutedTint{1, 1, 1, 0.7f};

}  // namespace

// [SECTION] Set-up

Painter::Painter(SDL_Renderer* renderer, const ArtLibrary& art,
                 std::function<void(const std::string&)> note)
    : renderer_(renderer), textures_(renderer, art, std::move(note))
{
    // Masked layers hold premultiplied colour (what BLEND leaves in a transparent target), so
    // they go onto the frame with ONE / ONE_MINUS_SRC_ALPHA; a mask's shape scales the layer
    // by (1 - mask alpha). Renderers without custom blend modes (the software one) erase on
    // the CPU instead, to the same result.
    erase_mode_ = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    premultiplied_mode_ = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_TARGET, 4, 4)) {
        custom_blend_ = SDL_SetTextureBlendMode(probe, erase_mode_) == 0 &&
                        SDL_SetTextureBlendMode(probe, premultiplied_mode_) == 0 &&
                        SDL_SetRenderDrawBlendMode(renderer_, erase_mode_) == 0;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_DestroyTexture(probe);
    }
}

Painter::~Painter()
{
    for (SDL_Texture* t : {layer_, mask_layer_, composite_, base_})
        if (t) SDL_DestroyTexture(t);
}

// [SECTION] The frame

void Painter::set_scale(const DrawList& list)
{
    float half = list.camera_half_height > 0 ? list.camera_half_height : kDefaultHalfHeight;
    ScreenView view{.eye = list.camera_center, .half_height = half, .frame = viewport_};
    float ppu = view.pixels_per_unit();
    auto [sx, sy] = reference_scale(viewport_);
    // Art is rasterised for the window's scale: a new scale (a resize, another camera) makes
    // new rasters, and only then.
    textures_.set_scale(ppu, sx, sy);
    view_ = view;
    ui_sx_ = sx;
    ui_sy_ = sy;
}

void Painter::draw(const DrawList& list, int output_width, int output_height,
                   std::span<const SDL_Rect> parts)
{
    textures_.begin_frame();
    output_w_ = output_width;
    output_h_ = output_height;
    viewport_ = safe_frame(output_width, output_height, list.insets);
    // A minimised window has no pixels: nothing to draw, and its art stays rasterised for
    // when it comes back.
    if (viewport_.w <= 0 || viewport_.h <= 0) return;
    set_scale(list);
    if (parts.empty()) {
        draw_part(list, nullptr);
    } else {
        for (const SDL_Rect& part : parts) draw_part(list, &part);
    }
    // Art not drawn for a while is let go.
    textures_.let_go_unused();
    previous_ = list;
}

void Painter::draw_part(const DrawList& list, const SDL_Rect* only)
{
    // No bars: the camera shows the world on the whole screen, around the 9:16 safe frame the
    // game is laid out in, on the scene's own background colour.
    drew_part_ = only != nullptr;
    SDL_Rect clip{0, 0, output_w_, output_h_};
    if (only && !SDL_IntersectRect(only, &clip, &clip)) return;
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_Color clear = to_sdl(list.clear);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    clip_ = clip;
    if (only && draw_part_over_base(list)) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    // A clear ignores the clip: a part is cleared by filling it, unless the backdrop covers it.
    if (!only)
        SDL_RenderClear(renderer_);
    else if (!first_covers(list))
        SDL_RenderFillRect(renderer_, &clip);

    draw_world(list);
    // The UI over the world, and the ads' banners and full-screen ads over everything.
    for (const DrawItem& item : list.ui) draw_ui_item(item);
    for (const DrawItem& item : list.overlay) draw_ui_item(item);

    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// [SECTION] World items

SDL_FPoint Painter::to_screen(Vec3 p) const
{
    Vec2 s = view_.world_to_screen({p.x, p.y});
    return {s.x, s.y};
}

// Wholly off the output (the backdrop's edge pieces on a 9:16 screen, items waiting off
// stage): nothing to draw, and the software renderer is spared quads it cannot clip.
bool Painter::on_output(const SDL_Vertex (&v)[4]) const
{
    float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
    for (const SDL_Vertex& p : v) {
        x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y), y1 = std::max(y1, p.position.y);
    }
    return !(x1 <= 0 || y1 <= 0 || x0 >= output_w_ || y0 >= output_h_);
}

bool Painter::on_output(const DrawItem& item) const
{
    float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
    const Vec3 corners[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
    SDL_Vertex v[4]{};
    for (int i = 0; i < 4; ++i) v[i].position = to_screen(item.transform.apply(corners[i]));
    return on_output(v);
}

void Painter::draw_quad(const DrawItem& item, SDL_Texture* texture, SDL_BlendMode blend,
                        SDL_Color color)
{
    float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
    // Top-left, top-right, bottom-right, bottom-left: the texture's rows run top down.
    const Vec3 corners[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {to_screen(item.transform.apply(corners[i])), color, uv[i]};
    if (!on_output(v)) return;
    // Most of the game's art stands upright and unflipped: a plain copy is the same picture,
    // and on the software renderer (screenshots) it is several times faster than triangles.
    // Asked before the corners of a mirrored one are put in order: a copy would unmirror it.
    const std::optional<PixelBox> at = upright_box(v[0].position, v[1].position, v[3].position);
    // A mirrored sprite (a flipped backdrop copy) comes out wound the other way round; the
    // software renderer draws only one winding where a triangle crosses the output's edge, so
    // its corners are given in the usual order.
    float turn = (v[1].position.x - v[0].position.x) * (v[2].position.y - v[0].position.y) -
                 (v[1].position.y - v[0].position.y) * (v[2].position.x - v[0].position.x);
    if (turn < 0) {
        std::swap(v[0], v[1]);
        std::swap(v[2], v[3]);
    }
    if (texture)
        SDL_SetTextureBlendMode(texture, blend);
    else
        SDL_SetRenderDrawBlendMode(renderer_, blend);

    if (at) {
        SDL_FRect dst{at->x0, at->y0, at->x1 - at->x0, at->y1 - at->y0};
        if (texture) {
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, color.a);
            SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        } else {
            SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(renderer_, &dst);
        }
        return;
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, kIndices, 6);
}

// An upright sprite's strip (part_texture): its texels go where the whole raster's would.
void Painter::draw_strip(const DrawItem& item, const Texture& strip, SDL_Color color)
{
    // Upright: part_texture makes strips of upright art only.
    const std::optional<PixelBox> whole = upright_rect(item);
    if (!whole) return;
    const SDL_Rect& at = strip.strip;
    SDL_FRect dst{whole->x0, whole->y0, whole->x1 - whole->x0, whole->y1 - whole->y0};
    if (at.w != strip.full_w || at.h != strip.full_h) {
        if (textures_.software()) {
            // Texel for pixel from the whole raster's corner, as the renderer would place it.
            dst = {std::trunc(whole->x0) + static_cast<float>(at.x),
                   std::trunc(whole->y0) + static_cast<float>(at.y), static_cast<float>(at.w),
                   static_cast<float>(at.h)};
        } else {
            const float texel_x = dst.w / static_cast<float>(strip.full_w);
            const float texel_y = dst.h / static_cast<float>(strip.full_h);
            dst = {whole->x0 + static_cast<float>(at.x) * texel_x,
                   whole->y0 + static_cast<float>(at.y) * texel_y,
                   static_cast<float>(at.w) * texel_x, static_cast<float>(at.h) * texel_y};
        }
    }
    SDL_SetTextureBlendMode(strip.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(strip.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(strip.texture, color.a);
    SDL_RenderCopyF(renderer_, strip.texture, nullptr, &dst);
    SDL_SetTextureColorMod(strip.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(strip.texture, 255);
}

// The software renderer samples the nearest texel of a turned triangle, which leaves a turned
// bottle's outline speckled and its edges stepped. There a turned sprite is resampled here from
// its upright raster, each output pixel blended from the four texels around where it falls
// (premultiplied, with clear texels beyond the raster, so its edges come out smooth), and the
// result is copied upright. Anything upright, and every sprite on a GPU, which filters turned
// art itself, is left to draw_quad.
bool Painter::draw_turned(const DrawItem& item, const Texture& upright, SDL_Color color)
{
    if (!textures_.software() || !upright.pixels) return false;
    float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
    const SDL_FPoint p0 = to_screen(item.transform.apply({-hw, hh, 0}));
    const SDL_FPoint p1 = to_screen(item.transform.apply({hw, hh, 0}));
    const SDL_FPoint p2 = to_screen(item.transform.apply({hw, -hh, 0}));
    const SDL_FPoint p3 = to_screen(item.transform.apply({-hw, -hh, 0}));
    if (upright_box(p0, p1, p3)) return false;       // upright: a plain copy
    const float ux = p1.x - p0.x, uy = p1.y - p0.y;  // along the raster's rows
    const float vx = p3.x - p0.x, vy = p3.y - p0.y;  // down its columns
    const float det = ux * vy - uy * vx;
    if (std::fabs(det) < 1e-3f) return true;  // seen edge on: nothing to draw
    int x0 = whole_pixels(std::floor(std::min({p0.x, p1.x, p2.x, p3.x})));
    int y0 = whole_pixels(std::floor(std::min({p0.y, p1.y, p2.y, p3.y})));
    int x1 = whole_pixels(std::ceil(std::max({p0.x, p1.x, p2.x, p3.x})));
    int y1 = whole_pixels(std::ceil(std::max({p0.y, p1.y, p2.y, p3.y})));
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, output_w_), y1 = std::min(y1, output_h_);
    if (x1 <= x0 || y1 <= y0) return true;

    const Texture& t =
        textures_.turned(upright, {p0.x - x0, p0.y - y0}, {ux, uy}, {vx, vy}, x1 - x0, y1 - y0);
    if (!t.texture) return false;
    SDL_Rect dst{x0, y0, t.w, t.h};
    SDL_SetTextureColorMod(t.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t.texture, color.a);
    SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
    return true;
}

void Painter::draw_world_item(const DrawItem& item)
{
    // Art is rasterised when it is first seen, not when it is first listed.
    if (!on_output(item)) return;
    if (item.sprite.empty()) {
        draw_quad(item, nullptr, SDL_BLENDMODE_BLEND, to_sdl(item.color));
        return;
    }
    const SDL_Color color = to_sdl(item.muted ? times(item.color, kMutedTint) : item.color);
    if (const Texture* part = part_texture(item)) {
        draw_strip(item, *part, color);
        return;
    }
    const Texture& t = textures_.world(item);
    if (t.texture && draw_turned(item, t, color)) return;
    if (t.texture)
        draw_quad(item, t.texture, SDL_BLENDMODE_BLEND, color);
    else
        draw_quad(item, textures_.placeholder(), SDL_BLENDMODE_BLEND,
                  to_sdl(times(item.color, kPlaceholder)));
}

bool Painter::opaque_over_clip(const DrawItem& item, const Texture& t) const
{
    if (t.opaque_inset < 0 || t.w <= 0 || t.h <= 0) return false;
    // Upright, as draw_quad draws it with a plain copy.
    const std::optional<PixelBox> at = upright_rect(item);
    if (!at) return false;
    // The smoothed edge texels, and one more that filtering reaches into, stay outside.
    const float in_x =
        static_cast<float>(t.opaque_inset + 1) * (at->x1 - at->x0) / static_cast<float>(t.w);
    const float in_y =
        static_cast<float>(t.opaque_inset + 1) * (at->y1 - at->y0) / static_cast<float>(t.h);
    return at->x0 + in_x <= static_cast<float>(clip_.x) &&
           at->y0 + in_y <= static_cast<float>(clip_.y) &&
           at->x1 - in_x >= static_cast<float>(clip_.x + clip_.w) &&
           at->y1 - in_y >= static_cast<float>(clip_.y + clip_.h);
}

bool Painter::first_covers(const DrawList& list)
{
    for (const DrawItem& item : list.world)
        if (item.kind == DrawKind::Mask) return false;  // drawn through layers
    for (const DrawItem& item : list.world) {
        if (!on_output(item)) continue;
        if (item.sprite.empty() || item.muted || to_sdl(item.color).a != 255 || part_texture(item))
            return false;
        const Texture& t = textures_.world(item);
        return t.texture && opaque_over_clip(item, t);
    }
    return false;
}

std::optional<PixelBox> Painter::upright_rect(const DrawItem& item) const
{
    const float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
    return upright_box(to_screen(item.transform.apply({-hw, hh, 0})),
                       to_screen(item.transform.apply({hw, hh, 0})),
                       to_screen(item.transform.apply({-hw, -hh, 0})));
}

// A large sprite of which only a strip shows: only the strip is rasterised (the texture
// cache's part), drawn where the whole raster would put those texels (draw_strip).
const Painter::Texture* Painter::part_texture(const DrawItem& item)
{
    const std::optional<PixelBox> at = upright_rect(item);
    return at ? textures_.part(item, *at, output_w_, output_h_) : nullptr;
}

}  // namespace candy::sdl
