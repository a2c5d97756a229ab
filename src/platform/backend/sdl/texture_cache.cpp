// The painter's textures.
//
// [SECTION] Set-up and letting go
// [SECTION] Sprites          whole rasters of the art, and pictures of the game's own
// [SECTION] Strips           the part of a large sprite that shows, rasterised alone
// [SECTION] Turned art       resampled from the upright raster (software renderer)
// [SECTION] Texts and the placeholder

#include "platform/backend/sdl/texture_cache.hpp"

#include "platform/album/album.hpp"
#include "platform/backend/sdl/paint_basics.hpp"
#include "platform/backend/sdl/surface_pixels.hpp"
#include "platform/backend/sdl/svg_check.hpp"
#include "platform/backend/sdl/svg_raster.hpp"
#include "platform/backend/sdl/svg_window.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#ifndef CANDY_FONT_FILE
#define CANDY_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
#endif

namespace candy::sdl {

namespace {

// A text not drawn for this many frames gives its texture back (the clock's old seconds).
constexpr std::uint64_t kTextKeepFrames = 120;
// A turned sprite's raster not drawn for this many frames goes (a bottle tipping passes through
// a new angle every frame).
constexpr std::uint64_t kTurnedKeepFrames = 30;
// The game's font is a subset of some 60 KB; a whole font with every script is a few MB.
constexpr std::size_t kLargestFontBytes = std::size_t{16} << 20;

}  // namespace

// [SECTION] Set-up and letting go

TextureCache::TextureCache(SDL_Renderer* renderer, const ArtLibrary& art,
                           std::function<void(const std::string&)> note)
    : renderer_(renderer), art_(art), note_(std::move(note))
{
    ttf_ready_ = TTF_Init() == 0;
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    if (!ttf_ready_) note_once(std::string("text: the font library failed: ") + SDL_GetError());
}

TextureCache::~TextureCache()
{
    clear_sprites();
    for (auto& [key, t] : texts_) t.release();
    for (auto& [size, f] : fonts_) TTF_CloseFont(f);
    if (placeholder_) SDL_DestroyTexture(placeholder_);
    if (ttf_ready_) TTF_Quit();
}

void TextureCache::note_once(const std::string& line)
{
    if (noted_.insert(line).second && note_) note_(line);
}

void TextureCache::Texture::release()
{
    if (texture) SDL_DestroyTexture(texture);
    if (pixels) SDL_FreeSurface(pixels);
    texture = nullptr;
    pixels = nullptr;
}

void TextureCache::set_scale(float world_ppu, float ui_sx, float ui_sy)
{
    if (world_ppu != world_ppu_ || ui_sx != ui_sx_ || ui_sy != ui_sy_) clear_sprites();
    world_ppu_ = world_ppu;
    ui_sx_ = ui_sx;
    ui_sy_ = ui_sy;
}

void TextureCache::clear_sprites()
{
    for (auto* cache : {&sprites_, &turned_}) {
        for (auto& [key, t] : *cache) t.release();
        cache->clear();
    }
}

void TextureCache::let_go_unused()
{
    // Counted in frames shown, however many parts each.
    let_go_unused(turned_, kTurnedKeepFrames);
    let_go_unused(texts_, kTextKeepFrames);
}

void TextureCache::let_go_unused(std::unordered_map<std::string, Texture>& cache,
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

// Frees the surface, or keeps it as the raster's pixels where turned art is resampled from them
// (in the loader's own format: most art never turns, and what does is converted when it first
// turns, in upright_pixels).
void TextureCache::keep_pixels(Texture& t, SDL_Surface* surface) const
{
    if (software_ && t.texture) {
        t.pixels = surface;
        return;
    }
    SDL_FreeSurface(surface);
}

// The raster's kept pixels as ARGB, converted in place the first time they are asked for.
SDL_Surface* TextureCache::upright_pixels(const Texture& t)
{
    if (t.pixels && t.pixels->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(t.pixels, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(t.pixels);
        t.pixels = argb;
    }
    return t.pixels;
}

// [SECTION] Sprites

const TextureCache::Texture& TextureCache::sprite(const std::string& collection,
                                                  const std::string& sprite, int w, int h,
                                                  bool muted)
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
    if (picture)
        picture_texture(t, sprite);
    else if (art_.pixel_size(collection, sprite))
        art_texture(t, collection, sprite, muted);
    else
        note_once("art: no sprite \"" + collection + "/" + sprite + "\"; drawing a placeholder");
    return sprites_.emplace(std::move(key), t).first->second;
}

// A picture of the game's own (a kept candy), drawn scaled from its file. Only a whole picture
// of the game's size is decoded, from the bytes that were checked: a file of another size (or
// one changed since the shelf was read) costs no more than its bytes.
void TextureCache::picture_texture(Texture& t, const std::string& sprite)
{
    std::string file = sprite.substr(0, sprite.rfind('|'));
    std::string why;
    const auto bytes = Album::read_picture(file, why);
    SDL_Surface* surface = nullptr;
    if (bytes) {
        if (SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))) {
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
}

// The art rasterised at t.w x t.h, greyed when muted.
void TextureCache::art_texture(Texture& t, const std::string& collection, const std::string& sprite,
                               bool muted)
{
    const std::optional<std::string> text = art_text(collection, sprite);
    if (!text) return;  // told why
    SDL_Surface* surface = rasters_.rasterise(*text, t.w, t.h);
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
        note_once("art: cannot rasterise \"" + collection + "/" + sprite + "\" (" + SDL_GetError() +
                  "); drawing a placeholder");
    }
}

std::optional<std::string> TextureCache::art_text(const std::string& collection,
                                                  const std::string& sprite)
{
    const std::string name = collection + "/" + sprite;
    std::string text =
        art_.assets() ? read_svg(*art_.assets(), ArtLibrary::path(collection, sprite)) : "";
    if (text.empty()) {
        if (!art_.assets()) SDL_SetError("no assets");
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

std::pair<int, int> TextureCache::world_raster_size(const DrawItem& item) const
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

const TextureCache::Texture& TextureCache::world(const DrawItem& item)
{
    auto [w, h] = world_raster_size(item);
    return sprite(item.collection, item.sprite, w, h, item.muted);
}

// [SECTION] Strips

// A large sprite of which only a strip shows (the backdrop's edge pieces on a screen of the
// game's own shape show a hair of each): only the strip's pixels, and a margin, are
// rasterised, at the scale and on the pixel grid of the whole raster, into a texture of the
// strip's own size, drawn where the whole one would put those texels.
struct TextureCache::Strip {
    int w = 0, h = 0;                    // the whole raster's size as asked for
    float scale = 0;                     // its texels per SVG pixel
    int full_w = 0, full_h = 0;          // its size as the SVG loader makes it
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the strip, in the whole raster's texels
};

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

const TextureCache::Texture* TextureCache::part(const DrawItem& item, const PixelBox& at,
                                                int output_w, int output_h)
{
    if (!partial_rasters_ || item.sprite.empty() || item.muted ||
        item.collection == kPictureFileCollection)
        return nullptr;
    auto native_size = art_.pixel_size(item.collection, item.sprite);
    if (!native_size) return nullptr;
    const Vec2 native = *native_size;
    const std::optional<Strip> s = strip_of(item, native, at, output_w, output_h);
    if (!s) return nullptr;

    std::string key = item.collection + "/" + item.sprite + "@" + std::to_string(s->w) + "x" +
                      std::to_string(s->h) + "[" + std::to_string(s->x0) + "," +
                      std::to_string(s->y0) + "," + std::to_string(s->x1) + "," +
                      std::to_string(s->y1) + "]";
    auto it = sprites_.find(key);
    if (it != sprites_.end()) return it->second.texture ? &it->second : nullptr;
    SDL_Surface* part = rasterise_strip(item, native, *s);
    Texture t = strip_texture(part, *s, at);
    if (part) SDL_FreeSurface(part);
    // One that failed is drawn whole instead, as before.
    const Texture& kept = sprites_.emplace(std::move(key), t).first->second;
    return kept.texture ? &kept : nullptr;
}

// Where the strip that shows lies in the whole raster; nothing when most of the raster shows.
std::optional<TextureCache::Strip> TextureCache::strip_of(const DrawItem& item, Vec2 native,
                                                          const PixelBox& at, int output_w,
                                                          int output_h) const
{
    const float qw = at.x1 - at.x0, qh = at.y1 - at.y0;
    const float vx0 = std::max(at.x0, 0.0f);
    const float vx1 = std::min(at.x1, static_cast<float>(output_w));
    const float vy0 = std::max(at.y0, 0.0f);
    const float vy1 = std::min(at.y1, static_cast<float>(output_h));
    // Worth it only where most of the raster would be wasted.
    if ((vx1 - vx0) * (vy1 - vy0) > 0.25f * qw * qh) return std::nullopt;

    // The whole raster's scale and size, as the SVG loader makes them for this size.
    Strip s;
    std::tie(s.w, s.h) = world_raster_size(item);
    s.scale = std::min(static_cast<float>(s.w) / native.x, static_cast<float>(s.h) / native.y);
    s.full_w = static_cast<int>(std::ceil(native.x * s.scale));
    s.full_h = static_cast<int>(std::ceil(native.y * s.scale));
    if (s.full_w <= 0 || s.full_h <= 0) return std::nullopt;
    const float texel_x = qw / static_cast<float>(s.full_w);
    const float texel_y = qh / static_cast<float>(s.full_h);
    constexpr int kMargin = 3;  // whole pixels past what shows, for the filtering at its edge
    auto low = [&](float v, float origin, float texel, int most) {
        return std::clamp(whole_pixels(std::floor((v - origin) / texel)) - kMargin, 0, most);
    };
    auto high = [&](float v, float origin, float texel, int most) {
        return std::clamp(whole_pixels(std::ceil((v - origin) / texel)) + kMargin, 0, most);
    };
    s.x0 = low(vx0, at.x0, texel_x, s.full_w), s.x1 = high(vx1, at.x0, texel_x, s.full_w);
    s.y0 = low(vy0, at.y0, texel_y, s.full_h), s.y1 = high(vy1, at.y0, texel_y, s.full_h);
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return std::nullopt;
    return s;
}

// The strip's pixels: the same drawing seen through a window onto the strip, at the same scale.
// Null when the art is not in the plain form (or cannot be read or drawn).
SDL_Surface* TextureCache::rasterise_strip(const DrawItem& item, Vec2 native, const Strip& s)
{
    std::string text = art_text(item.collection, item.sprite).value_or("");
    auto root_end = plain_root_end(text, native);
    if (!root_end) return nullptr;
    const float scale = s.scale;
    const int x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    char root[256];
    std::snprintf(root, sizeof root,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.9g\" height=\"%.9g\" "
                  "viewBox=\"%.9g %.9g %.9g %.9g\"",
                  (x1 - x0) / scale, (y1 - y0) / scale, x0 / scale, y0 / scale, (x1 - x0) / scale,
                  (y1 - y0) / scale);
    const std::size_t open = text.find("<svg");
    text.replace(open, *root_end - open, root);
    // The loader walks every shape of the file whatever it is asked to draw: those wholly
    // outside the strip (with two texels to spare for their soft edges) are left out.
    const float spare = 2 / scale;
    text = svg_without_shapes_outside(
        text, {x0 / scale - spare, y0 / scale - spare, x1 / scale + spare, y1 / scale + spare});
    return rasters_.rasterise(text, x1 - x0, y1 - y0);
}

// The strip's texture from its pixels (`part`, which stays the caller's); null texture when it
// cannot be made.
TextureCache::Texture TextureCache::strip_texture(SDL_Surface* part, const Strip& s,
                                                  const PixelBox& at)
{
    Texture t;
    t.w = s.x1 - s.x0;
    t.h = s.y1 - s.y0;
    t.strip = {s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0};
    t.full_w = s.full_w;
    t.full_h = s.full_h;
    const float qw = at.x1 - at.x0, qh = at.y1 - at.y0;
    // The software renderer puts a texture on whole pixels (its corner and size cut to whole
    // numbers) and stretches it from there: a whole raster that lands on its own size is drawn
    // texel for pixel, and so can its strip be; one it stretches, the strip cannot follow, and
    // it keeps a texture of the whole raster's size, clear outside the strip.
    const bool texel_for_pixel = !software_ || (std::trunc(qw) == static_cast<float>(s.full_w) &&
                                                std::trunc(qh) == static_cast<float>(s.full_h));
    // In the frame's own pixel format, as the whole raster's strip was: the same blending.
    SDL_Surface* own = part && part->w == t.w && part->h == t.h
                           ? SDL_ConvertSurfaceFormat(part, SDL_PIXELFORMAT_ARGB8888, 0)
                           : nullptr;
    if (own && texel_for_pixel) {
        t.texture = SDL_CreateTextureFromSurface(renderer_, own);
    } else if (own) {
        // The software renderer's textures start clear: only the strip is filled in.
        t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      s.full_w, s.full_h);
        const SDL_Rect into{s.x0, s.y0, own->w, own->h};
        if (t.texture && SDL_UpdateTexture(t.texture, &into, own->pixels, own->pitch) != 0) {
            SDL_DestroyTexture(t.texture);
            t.texture = nullptr;
        }
        t.w = s.full_w;
        t.h = s.full_h;
        t.strip = {0, 0, s.full_w, s.full_h};
    }
    if (own) SDL_FreeSurface(own);
    if (t.texture) {
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        ++rasterisations_;
    }
    return t;
}

// [SECTION] Turned art

const TextureCache::Texture& TextureCache::turned(const Texture& upright, SDL_FPoint origin,
                                                  SDL_FPoint u, SDL_FPoint v, int w, int h)
{
    char key[160];
    std::snprintf(key, sizeof key, "%p %.2f %.2f %.2f %.2f %.2f %.2f %d %d",
                  static_cast<const void*>(&upright), u.x, u.y, v.x, v.y, origin.x, origin.y, w, h);
    auto [it, made] = turned_.try_emplace(key);
    Texture& t = it->second;
    t.used = frame_;
    if (made) {
        t.w = w;
        t.h = h;
        SDL_Surface* src = upright_pixels(upright);
        if (SDL_Surface* out =
                src ? SDL_CreateRGBSurfaceWithFormat(0, t.w, t.h, 32, SDL_PIXELFORMAT_ARGB8888)
                    : nullptr) {
            resample(*src, *out, origin, u, v);
            t.texture = SDL_CreateTextureFromSurface(renderer_, out);
            SDL_FreeSurface(out);
            if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        }
    }
    return t;
}

// [SECTION] Texts and the placeholder

TTF_Font* TextureCache::font(int pixels)
{
    if (!ttf_ready_ || font_missing_) return nullptr;
    auto it = fonts_.find(pixels);
    if (it != fonts_.end()) return it->second;
    // The game's own font, among its assets (the build makes it: the glyphs its languages
    // need), read through the asset source as every other asset is, so a package can serve it;
    // else the system's whole one (an asset folder given by --assets, the tests' own).
    const std::string bundled =
        "fonts/" + std::filesystem::path(CANDY_FONT_FILE).filename().string();
    const AssetSource* assets = art_.assets();
    std::string shown = CANDY_FONT_FILE;
    TTF_Font* f = nullptr;
    if (assets && assets->has(bundled)) {
        shown = assets->shown(bundled);
        try {
            if (font_bytes_.empty()) font_bytes_ = assets->read(bundled, kLargestFontBytes);
            f = TTF_OpenFontRW(
                SDL_RWFromConstMem(font_bytes_.data(), static_cast<int>(font_bytes_.size())), 1,
                pixels);
        } catch (const std::exception& e) {
            SDL_SetError("%s", e.what());
        }
    } else {
        f = TTF_OpenFont(CANDY_FONT_FILE, pixels);
    }
    if (!f) {
        font_missing_ = true;
        note_once("text: cannot open the font " + shown + " (" + SDL_GetError() +
                  "); texts are not drawn (Debian: fonts-dejavu-core)");
        return nullptr;
    }
    // Letters placed on fractions of a pixel, as a browser places them: a line is as wide as
    // the font's own widths say, which the texts are fitted to (platform/render/text_fit.hpp).
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT_SUBPIXEL);
    fonts_.emplace(pixels, f);
    return f;
}

const TextureCache::Texture& TextureCache::text(const DrawItem& item, int pixels, int wrap)
{
    std::string& key = text_key_;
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

SDL_Texture* TextureCache::placeholder()
{
    if (placeholder_) return placeholder_;
    // A white rounded card with soft edges, tinted when drawn.
    constexpr int kSize = 64;
    constexpr float kRadius = 14.0f;
    SDL_Surface* s = rounded_card(kSize, kRadius);
    if (!s) return nullptr;
    placeholder_ = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (placeholder_) {
        SDL_SetTextureBlendMode(placeholder_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeLinear);
    }
    return placeholder_;
}

}  // namespace candy::sdl
