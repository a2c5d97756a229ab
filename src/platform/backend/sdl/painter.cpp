#include "platform/backend/sdl/painter.hpp"

#include "platform/album/album.hpp"
#include "platform/backend/sdl/svg_check.hpp"
#include "platform/backend/sdl/svg_raster.hpp"
#include "platform/backend/sdl/svg_window.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#ifndef CANDY_FONT_FILE
#define CANDY_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

namespace candy::sdl {

namespace {

// Larger rasters than this are not worth their memory on a phone-shaped screen.
constexpr int kMaxRaster = 4096;
// A text not drawn for this many frames gives its texture back (the clock's old seconds).
constexpr std::uint64_t kTextKeepFrames = 120;
// A turned sprite's raster not drawn for this many frames goes (a bottle tipping passes through
// a new angle every frame).
constexpr std::uint64_t kTurnedKeepFrames = 30;
// Behind the picture that asks for the phone to be turned upright: the page's own plum.
constexpr SDL_Color kTurnBackground{0x3b, 0x24, 0x40, 255};
constexpr double kTurnRound = 2.4;  // seconds: lying, turning, standing
// Missing art: a soft pink card, visible but not alarming for a child.
constexpr Color kPlaceholder{0.95f, 0.78f, 0.88f, 0.75f};
// A muted sprite lets some of what lies behind it through, on top of its greyed colours.
constexpr Color kMutedTint{1, 1, 1, 0.7f};

Uint8 to_byte(float v)
{
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color to_sdl(Color c)
{
    return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

Color times(Color a, Color b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

int raster_size(float v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 1, kMaxRaster);
}

// A place in output pixels as a whole number (floored or ceiled already). A sprite scaled or
// moved far beyond any output (a scale of a billion) is held 2^24 pixels out, NaN too, where the
// conversion to int would overflow.
int whole_pixels(float v)
{
    constexpr float kFar = 16777216.0f;
    return static_cast<int>(v > -kFar ? (v < kFar ? v : kFar) : -kFar);
}

}  // namespace

// [SECTION] Set-up

Painter::Painter(SDL_Renderer* renderer, const ArtLibrary& art,
                 std::function<void(const std::string&)> note)
    : renderer_(renderer), art_(art), note_(std::move(note))
{
    ttf_ready_ = TTF_Init() == 0;
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    if (!ttf_ready_) note_once(std::string("text: the font library failed: ") + SDL_GetError());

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
    clear_sprites();
    for (auto& [key, t] : texts_) t.release();
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    for (SDL_Texture* t : {placeholder_, layer_, mask_layer_, composite_})
        if (t) SDL_DestroyTexture(t);
    if (ttf_ready_) TTF_Quit();
}

void Painter::note_once(const std::string& line)
{
    if (noted_.insert(line).second && note_) note_(line);
}

// [SECTION] Textures

void Painter::set_scale(const DrawList& list)
{
    float half = list.camera_half_height > 0 ? list.camera_half_height : kDefaultHalfHeight;
    ScreenView view{.eye = list.camera_center, .half_height = half, .frame = viewport_};
    float ppu = view.pixels_per_unit();
    auto [sx, sy] = reference_scale(viewport_);
    // Art is rasterised for the window's scale: a new scale (a resize, another camera) makes
    // new rasters, and only then.
    if (ppu != world_ppu_ || sx != ui_sx_ || sy != ui_sy_) clear_sprites();
    view_ = view;
    world_ppu_ = ppu;
    ui_sx_ = sx;
    ui_sy_ = sy;
}

void Painter::Texture::release()
{
    if (texture) SDL_DestroyTexture(texture);
    if (pixels) SDL_FreeSurface(pixels);
    texture = nullptr;
    pixels = nullptr;
}

void Painter::clear_sprites()
{
    for (auto* cache : {&sprites_, &turned_}) {
        for (auto& [key, t] : *cache) t.release();
        cache->clear();
    }
}

void Painter::let_go_unused(std::unordered_map<std::string, Texture>& cache,
                            std::uint64_t keep_frames)
{
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.used + keep_frames < frame_) {
            it->second.release();
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// `out` gets `src` drawn with its top-left corner at `origin` and its rows and columns along
// `u` and `v` (whole raster widths, in out's pixels): each pixel the premultiplied blend of the
// four texels around where its centre falls, texels beyond the raster clear.
static void resample(const SDL_Surface& src, SDL_Surface& out, SDL_FPoint origin, SDL_FPoint u,
                     SDL_FPoint v)
{
    const float det = u.x * v.y - u.y * v.x;
    const int sw = src.w, sh = src.h;
    auto texel = [&](int x, int y) -> std::uint32_t {
        if (x < 0 || y < 0 || x >= sw || y >= sh) return 0;
        return reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(src.pixels) +
                                                      y * src.pitch)[x];
    };
    for (int j = 0; j < out.h; ++j) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(out.pixels) + j * out.pitch);
        for (int i = 0; i < out.w; ++i) {
            const float qx = i + 0.5f - origin.x, qy = j + 0.5f - origin.y;
            const float a = (qx * v.y - qy * v.x) / det, b = (u.x * qy - u.y * qx) / det;
            const float sx = a * sw - 0.5f, sy = b * sh - 0.5f;
            row[i] = 0;
            if (sx < -1 || sy < -1 || sx > sw || sy > sh) continue;
            const int tx = static_cast<int>(std::floor(sx)), ty = static_cast<int>(std::floor(sy));
            const float fx = sx - tx, fy = sy - ty;
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const std::uint32_t p[4] = {texel(tx, ty), texel(tx + 1, ty), texel(tx, ty + 1),
                                        texel(tx + 1, ty + 1)};
            float alpha = 0, r = 0, g = 0, bl = 0;
            for (int k = 0; k < 4; ++k) {
                const float pa = static_cast<float>(p[k] >> 24) * w[k];
                alpha += pa;
                r += static_cast<float>(p[k] >> 16 & 0xff) * pa;
                g += static_cast<float>(p[k] >> 8 & 0xff) * pa;
                bl += static_cast<float>(p[k] & 0xff) * pa;
            }
            if (alpha < 0.5f) continue;
            auto byte = [](float c) {
                return static_cast<std::uint32_t>(std::clamp(std::lround(c), 0L, 255L));
            };
            row[i] =
                byte(alpha) << 24 | byte(r / alpha) << 16 | byte(g / alpha) << 8 | byte(bl / alpha);
        }
    }
}

// A button that does not answer: its colours pulled most of the way to grey, a little lighter,
// so it reads as "not now" beside the live ones.
static void desaturate(SDL_Surface* s)
{
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            std::uint32_t p = row[x];
            float r = (p >> 16 & 0xff), g = (p >> 8 & 0xff), b = (p & 0xff);
            float grey = 0.3f * r + 0.59f * g + 0.11f * b;
            auto mix = [&](float c) {
                float v = grey + (c - grey) * 0.2f;
                v = v + (255.0f - v) * 0.25f;
                return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
            };
            row[x] = (p & 0xff000000u) | mix(r) << 16 | mix(g) << 8 | mix(b);
        }
    }
    SDL_UnlockSurface(s);
}

// How far in from the raster's edges every texel is opaque, up to two texels; else -1.
static int opaque_inset(SDL_Surface* s)
{
    constexpr int kMostInset = 2;
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel != 4 || f->Amask == 0) return -1;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return -1;
    int inset = 0;
    for (int y = 0; y < s->h && inset >= 0; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & f->Amask) == f->Amask) continue;
            const int edge = std::min({x, y, s->w - 1 - x, s->h - 1 - y});
            if (edge >= kMostInset) {
                inset = -1;
                break;
            }
            inset = std::max(inset, edge + 1);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return inset;
}

// Frees the surface, or keeps it as the raster's pixels where turned art is resampled from them
// (in the loader's own format: most art never turns, and what does is converted when it first
// turns, in upright_pixels).
void Painter::keep_pixels(Texture& t, SDL_Surface* surface) const
{
    if (software_ && t.texture) {
        t.pixels = surface;
        return;
    }
    SDL_FreeSurface(surface);
}

// The raster's kept pixels as ARGB, converted in place the first time they are asked for.
SDL_Surface* Painter::upright_pixels(const Texture& t)
{
    if (t.pixels && t.pixels->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(t.pixels, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(t.pixels);
        t.pixels = argb;
    }
    return t.pixels;
}

const Painter::Texture& Painter::sprite_texture(const std::string& collection,
                                                const std::string& sprite, int w, int h, bool muted)
{
    w = std::clamp(w, 1, kMaxRaster);
    h = std::clamp(h, 1, kMaxRaster);
    // A picture is drawn scaled from its own pixels at every size: one raster a file.
    const bool picture = collection == kPictureFileCollection;
    std::string key = collection + "/" + sprite;
    if (!picture) key += "@" + std::to_string(w) + "x" + std::to_string(h);
    if (muted) key += "#muted";
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return it->second;
    Texture t;
    t.w = w;
    t.h = h;
    std::string name = collection + "/" + sprite;
    if (picture) {
        // A picture of the game's own (a kept candy), drawn scaled from its file. Only a whole
        // picture of the game's size is decoded, from the bytes that were checked: a file of
        // another size (or one changed since the shelf was read) costs no more than its bytes.
        std::string file = sprite.substr(0, sprite.rfind('|'));
        std::string why;
        const auto bytes = Album::read_picture(file, why);
        SDL_Surface* surface = nullptr;
        if (bytes) {
            if (SDL_RWops* rw =
                    SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))) {
                surface = IMG_LoadPNG_RW(rw);
                SDL_RWclose(rw);
            }
            if (!surface) why = file + ": cannot be decoded (" + SDL_GetError() + ")";
        }
        if (surface) {
            // Drawn from its own pixels, scaled on the way: a picture is no vector art.
            t.w = surface->w;
            t.h = surface->h;
            t.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            keep_pixels(t, surface);
        }
        if (t.texture) {
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        } else {
            note_once("pictures: cannot draw " + (why.empty() ? file : why));
        }
    } else if (art_.pixel_size(collection, sprite)) {
        const std::optional<std::string> text = art_text(collection, sprite);
        if (!text) return sprites_.emplace(std::move(key), t).first->second;  // told why
        SDL_Surface* surface = rasterise_svg(*text, w, h);
        if (surface && muted) {
            SDL_Surface* grey = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surface);
            surface = grey;
            if (surface) desaturate(surface);
        }
        if (surface) {
            t.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            if (!software_) t.opaque_inset = opaque_inset(surface);
            keep_pixels(t, surface);
        }
        if (t.texture) {
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
            ++rasterisations_;
        } else {
            note_once("art: cannot rasterise \"" + name + "\" (" + SDL_GetError() +
                      "); drawing a placeholder");
        }
    } else {
        note_once("art: no sprite \"" + name + "\"; drawing a placeholder");
    }
    return sprites_.emplace(std::move(key), t).first->second;
}

std::optional<std::string> Painter::art_text(const std::string& collection,
                                             const std::string& sprite)
{
    const std::string name = collection + "/" + sprite;
    std::string text = read_svg(art_.file(collection, sprite).string());
    if (text.empty()) {
        note_once("art: cannot read \"" + name + "\" (" + SDL_GetError() +
                  "); drawing a placeholder");
        return std::nullopt;
    }
    if (auto problem = svg_beyond_loader(text)) {
        note_once("art: \"" + name + "\" is refused (" + *problem + "); drawing a placeholder");
        return std::nullopt;
    }
    return text;
}

std::pair<int, int> Painter::world_raster_size(const DrawItem& item) const
{
    Vec2 native = art_.pixel_size(item.collection, item.sprite).value_or(Vec2{100, 100});
    // The object's own scale (a pulse, a shrinking panel) changes every frame; rasters come in
    // steps of two so that a tween costs a few rasters, not one a frame. The slack keeps a
    // button's 1.2 pulse on its native raster.
    const float* m0 = item.transform.m[0];
    const float* m1 = item.transform.m[1];
    float scale = std::max(std::hypot(m0[0], m1[0]), std::hypot(m0[1], m1[1]));
    float step = std::exp2(std::ceil(std::log2(std::max(scale, 1e-3f) / 1.25f)));
    step = std::clamp(step, 1.0f / 8.0f, 8.0f);
    float px = world_ppu_ / 100.0f * step;
    return {raster_size(native.x * px), raster_size(native.y * px)};
}

const Painter::Texture& Painter::world_texture(const DrawItem& item)
{
    auto [w, h] = world_raster_size(item);
    return sprite_texture(item.collection, item.sprite, w, h, item.muted);
}

namespace {

// The root tag of one of the game's SVGs, when it is the plain form the art is written in:
// a width, a height and a viewBox of "0 0 width height", nothing else.
std::optional<std::size_t> plain_root_end(const std::string& text, Vec2 native)
{
    const std::size_t open = text.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = text.find('>', open);
    if (close == std::string::npos) return std::nullopt;
    char expected[192];
    std::snprintf(expected, sizeof expected,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
                  "viewBox=\"0 0 %g %g\"",
                  native.x, native.y, native.x, native.y);
    if (text.compare(open, close - open, expected) != 0) return std::nullopt;
    return close;
}

}  // namespace

// Where a quad with these corners (top-left, top-right, bottom-left) lies on the output when it
// stands upright and unflipped: the rectangle a plain copy draws. Nothing when it is turned.
static std::optional<PixelBox> upright_box(SDL_FPoint a, SDL_FPoint b, SDL_FPoint d)
{
    constexpr float kAligned = 0.01f;
    if (std::fabs(a.y - b.y) < kAligned && std::fabs(a.x - d.x) < kAligned && b.x > a.x &&
        d.y > a.y)
        return PixelBox{a.x, a.y, b.x, d.y};
    return std::nullopt;
}

std::optional<PixelBox> Painter::upright_rect(const DrawItem& item) const
{
    const float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
    return upright_box(to_screen(item.transform.apply({-hw, hh, 0})),
                       to_screen(item.transform.apply({hw, hh, 0})),
                       to_screen(item.transform.apply({-hw, -hh, 0})));
}

// A large sprite of which only a strip shows (the backdrop's edge pieces on a screen of the
// game's own shape show a hair of each): only the strip's pixels, and a margin, are
// rasterised, at the scale and on the pixel grid of the whole raster, into a texture of the
// strip's own size, drawn where the whole one would put those texels (draw_strip). Null when
// the item is not such a sprite.
const Painter::Texture* Painter::part_texture(const DrawItem& item)
{
    if (!partial_rasters_ || item.sprite.empty() || item.muted ||
        item.collection == kPictureFileCollection)
        return nullptr;
    auto native_size = art_.pixel_size(item.collection, item.sprite);
    if (!native_size) return nullptr;
    const Vec2 native = *native_size;
    const std::optional<PixelBox> at = upright_rect(item);
    if (!at) return nullptr;
    const float qw = at->x1 - at->x0, qh = at->y1 - at->y0;
    const float vx0 = std::max(at->x0, 0.0f);
    const float vx1 = std::min(at->x1, static_cast<float>(output_w_));
    const float vy0 = std::max(at->y0, 0.0f);
    const float vy1 = std::min(at->y1, static_cast<float>(output_h_));
    // Worth it only where most of the raster would be wasted.
    if ((vx1 - vx0) * (vy1 - vy0) > 0.25f * qw * qh) return nullptr;

    // The whole raster's scale and size, as the SVG loader makes them for this size.
    auto [w, h] = world_raster_size(item);
    const float scale =
        std::min(static_cast<float>(w) / native.x, static_cast<float>(h) / native.y);
    const int full_w = static_cast<int>(std::ceil(native.x * scale));
    const int full_h = static_cast<int>(std::ceil(native.y * scale));
    if (full_w <= 0 || full_h <= 0) return nullptr;
    const float texel_x = qw / static_cast<float>(full_w);
    const float texel_y = qh / static_cast<float>(full_h);
    constexpr int kMargin = 3;  // whole pixels past what shows, for the filtering at its edge
    auto low = [&](float v, float origin, float texel, int most) {
        return std::clamp(whole_pixels(std::floor((v - origin) / texel)) - kMargin, 0, most);
    };
    auto high = [&](float v, float origin, float texel, int most) {
        return std::clamp(whole_pixels(std::ceil((v - origin) / texel)) + kMargin, 0, most);
    };
    const int x0 = low(vx0, at->x0, texel_x, full_w), x1 = high(vx1, at->x0, texel_x, full_w);
    const int y0 = low(vy0, at->y0, texel_y, full_h), y1 = high(vy1, at->y0, texel_y, full_h);
    if (x1 <= x0 || y1 <= y0) return nullptr;

    std::string key = item.collection + "/" + item.sprite + "@" + std::to_string(w) + "x" +
                      std::to_string(h) + "[" + std::to_string(x0) + "," + std::to_string(y0) +
                      "," + std::to_string(x1) + "," + std::to_string(y1) + "]";
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return it->second.texture ? &it->second : nullptr;
    Texture t;
    t.w = x1 - x0;
    t.h = y1 - y0;
    t.strip = {x0, y0, x1 - x0, y1 - y0};
    t.full_w = full_w;
    t.full_h = full_h;
    std::string text = art_text(item.collection, item.sprite).value_or("");
    SDL_Surface* part = nullptr;
    if (auto root_end = plain_root_end(text, native)) {
        // The same drawing seen through a window onto the strip, at the same scale.
        char root[256];
        std::snprintf(root, sizeof root,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.9g\" height=\"%.9g\" "
                      "viewBox=\"%.9g %.9g %.9g %.9g\"",
                      (x1 - x0) / scale, (y1 - y0) / scale, x0 / scale, y0 / scale,
                      (x1 - x0) / scale, (y1 - y0) / scale);
        const std::size_t open = text.find("<svg");
        text.replace(open, *root_end - open, root);
        // The loader walks every shape of the file whatever it is asked to draw: those wholly
        // outside the strip (with two texels to spare for their soft edges) are left out.
        const float spare = 2 / scale;
        text = svg_without_shapes_outside(
            text, {x0 / scale - spare, y0 / scale - spare, x1 / scale + spare, y1 / scale + spare});
        part = rasterise_svg(text, x1 - x0, y1 - y0);
    }
    // The software renderer puts a texture on whole pixels (its corner and size cut to whole
    // numbers) and stretches it from there: a whole raster that lands on its own size is drawn
    // texel for pixel, and so can its strip be; one it stretches, the strip cannot follow, and
    // it keeps a texture of the whole raster's size, clear outside the strip.
    const bool texel_for_pixel = !software_ || (std::trunc(qw) == static_cast<float>(full_w) &&
                                                std::trunc(qh) == static_cast<float>(full_h));
    // In the frame's own pixel format, as the whole raster's strip was: the same blending.
    SDL_Surface* own = part && part->w == t.w && part->h == t.h
                           ? SDL_ConvertSurfaceFormat(part, SDL_PIXELFORMAT_ARGB8888, 0)
                           : nullptr;
    if (own && texel_for_pixel) {
        t.texture = SDL_CreateTextureFromSurface(renderer_, own);
    } else if (own) {
        // The software renderer's textures start clear: only the strip is filled in.
        t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      full_w, full_h);
        const SDL_Rect at{x0, y0, own->w, own->h};
        if (t.texture && SDL_UpdateTexture(t.texture, &at, own->pixels, own->pitch) != 0) {
            SDL_DestroyTexture(t.texture);
            t.texture = nullptr;
        }
        t.w = full_w;
        t.h = full_h;
        t.strip = {0, 0, full_w, full_h};
    }
    if (own) SDL_FreeSurface(own);
    if (part) SDL_FreeSurface(part);
    if (t.texture) {
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        ++rasterisations_;
    }
    // One that failed is drawn whole instead, as before.
    const Texture& kept = sprites_.emplace(std::move(key), t).first->second;
    return kept.texture ? &kept : nullptr;
}

SDL_Texture* Painter::placeholder()
{
    if (placeholder_) return placeholder_;
    // A white rounded card with soft edges, tinted when drawn.
    constexpr int kSize = 64;
    constexpr float kRadius = 14.0f;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kSize; ++x) {
            float px = std::fabs(x + 0.5f - kSize / 2.0f) - (kSize / 2.0f - kRadius);
            float py = std::fabs(y + 0.5f - kSize / 2.0f) - (kSize / 2.0f - kRadius);
            float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f));
            float d = outside + std::min(std::max(px, py), 0.0f) - kRadius;  // < 0 inside
            float a = std::clamp(0.5f - d / 2.0f, 0.0f, 1.0f);
            row[x] = (static_cast<std::uint32_t>(a * 255.0f) << 24) | 0x00ffffffu;
        }
    }
    SDL_UnlockSurface(s);
    placeholder_ = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (placeholder_) {
        SDL_SetTextureBlendMode(placeholder_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeLinear);
    }
    return placeholder_;
}

TTF_Font* Painter::font(int pixels)
{
    if (!ttf_ready_ || font_missing_) return nullptr;
    auto it = fonts_.find(pixels);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(CANDY_FONT_FILE, pixels);
    if (!f) {
        font_missing_ = true;
        note_once(std::string("text: cannot open the font " CANDY_FONT_FILE " (") + SDL_GetError() +
                  "); texts are not drawn (Debian: fonts-dejavu-core)");
        return nullptr;
    }
    fonts_.emplace(pixels, f);
    return f;
}

const Painter::Texture& Painter::text_texture(const DrawItem& item, int pixels, int wrap,
                                              std::string& key)
{
    key.clear();
    key += item.text;
    key += '\x1f';
    key += std::to_string(pixels);
    key += '\x1f';
    key += std::to_string(wrap);
    key += '\x1f';
    key += std::to_string(static_cast<int>(item.align));
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.used = frame_;
        return it->second;
    }
    Texture t;
    t.used = frame_;
    if (TTF_Font* f = font(pixels)) {
        TTF_SetFontWrappedAlign(f, item.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : item.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_CENTER);
        // Drawn white and tinted at draw time, so a colour change costs no new texture.
        SDL_Surface* s =
            TTF_RenderUTF8_Blended_Wrapped(f, item.text.c_str(), SDL_Color{255, 255, 255, 255},
                                           static_cast<Uint32>(std::max(wrap, 0)));
        if (s) {
            t.texture = SDL_CreateTextureFromSurface(renderer_, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
            if (t.texture) {
                SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
            }
        }
    }
    return texts_.emplace(key, t).first->second;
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

// [SECTION] The frame

void Painter::draw(const DrawList& list, int output_width, int output_height,
                   std::span<const SDL_Rect> parts)
{
    ++frame_;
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
    // Art not drawn for a while is let go, counted in frames shown, however many parts each.
    let_go_unused(turned_, kTurnedKeepFrames);
    let_go_unused(texts_, kTextKeepFrames);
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

void Painter::draw_turn_picture(int output_width, int output_height, double seconds)
{
    ++frame_;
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
        const Texture& tex = sprite_texture("ui", part, raster_size(w), raster_size(h));
        if (!tex.texture) continue;
        SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopyExF(renderer_, tex.texture, nullptr, &dst,
                          std::strcmp(part, "turn_phone") == 0 ? angle : 0.0, nullptr,
                          SDL_FLIP_NONE);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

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
        if (software_) {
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
    if (!software_ || !upright.pixels) return false;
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

    char key[160];
    std::snprintf(key, sizeof key, "%p %.2f %.2f %.2f %.2f %.2f %.2f %d %d",
                  static_cast<const void*>(&upright), ux, uy, vx, vy, p0.x - x0, p0.y - y0, x1 - x0,
                  y1 - y0);
    auto [it, made] = turned_.try_emplace(key);
    Texture& t = it->second;
    t.used = frame_;
    if (made) {
        t.w = x1 - x0;
        t.h = y1 - y0;
        SDL_Surface* src = upright_pixels(upright);
        if (SDL_Surface* out =
                src ? SDL_CreateRGBSurfaceWithFormat(0, t.w, t.h, 32, SDL_PIXELFORMAT_ARGB8888)
                    : nullptr) {
            resample(*src, *out, {p0.x - x0, p0.y - y0}, {ux, uy}, {vx, vy});
            t.texture = SDL_CreateTextureFromSurface(renderer_, out);
            SDL_FreeSurface(out);
            if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        }
    }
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
    const Texture& t = world_texture(item);
    if (t.texture && draw_turned(item, t, color)) return;
    if (t.texture)
        draw_quad(item, t.texture, SDL_BLENDMODE_BLEND, color);
    else
        draw_quad(item, placeholder(), SDL_BLENDMODE_BLEND,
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
        const Texture& t = world_texture(item);
        return t.texture && opaque_over_clip(item, t);
    }
    return false;
}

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
        for (const DrawItem* m : masks) {
            if (!on_output(*m)) continue;
            if (m->sprite.empty()) {
                draw_quad(*m, nullptr, erase_mode_, SDL_Color{255, 255, 255, 255});
                continue;
            }
            const Texture& t = world_texture(*m);
            if (t.texture) draw_quad(*m, t.texture, erase_mode_, SDL_Color{255, 255, 255, 255});
        }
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
    for (const DrawItem* m : masks) {
        if (!on_output(*m)) continue;
        if (m->sprite.empty()) {
            draw_quad(*m, nullptr, SDL_BLENDMODE_BLEND, SDL_Color{255, 255, 255, 255});
            continue;
        }
        const Texture& t = world_texture(*m);
        if (t.texture) draw_quad(*m, t.texture, SDL_BLENDMODE_BLEND, SDL_Color{255, 255, 255, 255});
    }
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, mask_pixels_.data(), pitch);

    for (int i = 0; i < n; ++i) {
        std::uint32_t p = pixels_[i];
        std::uint32_t a = p >> 24;
        if (a == 0) {
            pixels_[i] = 0;
            continue;
        }
        std::uint32_t keep = 255 - (mask_pixels_[i] >> 24);
        std::uint32_t na = (a * keep + 127) / 255;
        // Premultiplied back to straight colour; the erasing scales colour and alpha alike,
        // so the straight colour is that of the layer before erasing.
        auto straight = [&](int shift) {
            std::uint32_t c = (p >> shift) & 0xff;
            return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
        };
        pixels_[i] = (na << 24) | straight(16) | straight(8) | straight(0);
    }
    SDL_UpdateTexture(out, nullptr, pixels_.data(), pitch);
    SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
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
    const Texture& t =
        sprite_texture(item.collection, item.sprite, raster_size(dst.w / fill), raster_size(dst.h));
    SDL_Texture* texture = t.texture;
    SDL_Rect src{0, 0, t.w, t.h};
    if (!texture) {
        texture = placeholder();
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
    int pixels = static_cast<int>(std::lround(item.font_size * ui_sy_));
    if (pixels < 1) return;
    int wrap = static_cast<int>(std::lround(item.w * ui_sx_));
    std::string key;
    const Texture& t = text_texture(item, pixels, wrap, key);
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
