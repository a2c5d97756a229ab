// The game's art drawn natively as the page draws it: every SVG of the art folder rasterised the
// way the window and the screenshots rasterise it (svg_raster.hpp), against the reference
// Chromium drew of it (tools/art/make_references.mjs, kept in tools/art/references/).
#include "platform/backend/sdl/svg_raster.hpp"
#include "platform/runtime/asset_source.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace candy {
namespace {

namespace fs = std::filesystem;

// A pixel is off when one of its premultiplied channels lies further than this outside the
// range the reference spans around it (see compare()). The references are kept to within 4
// levels of the browser's pixels; the browser's dithering and the two rasterisers' gradient
// steps add a few more.
constexpr int kOff = 12;
// An SVG draws as the browser draws it when at most this share of its painted pixels is off...
// Drawn right, the art's worst is 0.7% (a sprite's thin nearly level lines, which the window's
// rasteriser covers in fifths of a pixel up and down); a highlight drawn as a circle where the
// browser draws the ellipse that fills a wide shape put the glossy sprites at 1.1% to 23%.
constexpr double kMostOff = 0.01;
// ...and its off pixels lie scattered along edges, not in patches: at most this many squares of
// 2 x 2 pixels all off. Drawn right, the art has none; a wrong highlight on a small part of a
// large drawing (the kitchen's curtains on its backdrop, 0.7% off) makes 18 or more.
constexpr int kMostPatches = 4;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// In one known byte order (R, G, B, A in memory), straight alpha.
Surface rgba(SDL_Surface* s)
{
    Surface owned(s);
    if (!owned) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(owned.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

struct Difference {
    int painted = 0;  // pixels either raster covers at all
    int off = 0;      // of those, the pixels off
    int patches = 0;  // squares of 2 x 2 pixels all off
    double share() const { return painted ? static_cast<double>(off) / painted : 0; }
    bool alike() const { return share() <= kMostOff && patches <= kMostPatches; }
};

// `native` against `reference`, of the same size. A pixel is off when one of its premultiplied
// channels lies further than kOff outside the range the reference's pixel and its eight
// neighbours span (clear past the raster's edge): an edge half a pixel away, or anti-aliased
// another way, stays inside; a highlight where the browser draws none does not.
Difference compare(const SDL_Surface* native, const SDL_Surface* reference)
{
    auto at = [](const SDL_Surface* s, int x, int y) {
        return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    };
    auto premultiplied = [](const Uint8* p, int c) { return c == 3 ? p[3] : p[c] * p[3] / 255; };
    const int w = native->w, h = native->h;
    Difference d;
    std::vector<char> off_at(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Uint8* mine = at(native, x, y);
            if (mine[3] == 0 && at(reference, x, y)[3] == 0) continue;
            ++d.painted;
            bool off = false;
            for (int c = 0; c < 4 && !off; ++c) {
                int lo = 255, hi = 0;
                for (int v = y - 1; v <= y + 1; ++v) {
                    for (int u = x - 1; u <= x + 1; ++u) {
                        const bool inside = u >= 0 && u < w && v >= 0 && v < h;
                        const int r = inside ? premultiplied(at(reference, u, v), c) : 0;
                        lo = std::min(lo, r);
                        hi = std::max(hi, r);
                    }
                }
                const int value = premultiplied(mine, c);
                off = value < lo - kOff || value > hi + kOff;
            }
            if (off) {
                ++d.off;
                off_at[static_cast<std::size_t>(y) * w + x] = 1;
            }
        }
    }
    auto is_off = [&](int x, int y) { return off_at[static_cast<std::size_t>(y) * w + x] != 0; };
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x)
            if (is_off(x, y) && is_off(x + 1, y) && is_off(x, y + 1) && is_off(x + 1, y + 1))
                ++d.patches;
    return d;
}

// The checksum make_references.mjs keeps of each SVG it drew: 64-bit FNV-1a, as hex.
std::string checksum(const std::string& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::map<std::string, fs::path> every_svg()
{
    std::map<std::string, fs::path> svgs;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(CANDY_ASSETS_DIR) / "art")) {
        if (e.path().extension() != ".svg") continue;
        svgs[e.path().parent_path().filename().string() + "/" + e.path().stem().string()] =
            e.path();
    }
    return svgs;
}

TEST(ArtRaster, EverySvgDrawsNativelyAsTheBrowserDrawsIt)
{
    const fs::path folder = CANDY_ART_REFERENCES;
    std::ifstream index_file(folder / "index.json");
    ASSERT_TRUE(index_file) << folder / "index.json";
    const auto index = nlohmann::json::parse(index_file);
    const auto svgs = every_svg();
    ASSERT_FALSE(svgs.empty());

    std::ostringstream stale, off;
    std::vector<std::pair<double, std::string>> shares;
    const FolderAssets assets(CANDY_ASSETS_DIR);
    for (const auto& [name, file] : svgs) {
        const auto ref = index.find(name);
        const std::string text = sdl::read_svg(assets, "art/" + name + ".svg");
        if (ref == index.end() || (*ref)["svg"] != checksum(text)) {
            stale << " " << name;
            continue;
        }
        const Surface reference = rgba(IMG_Load((folder / (name + ".png")).c_str()));
        ASSERT_TRUE(reference) << name << ": " << IMG_GetError();
        const Surface native = rgba(sdl::rasterise_svg(text, (*ref)["ask"][0], (*ref)["ask"][1]));
        ASSERT_TRUE(native) << name << ": " << SDL_GetError();
        ASSERT_EQ(native->w, reference->w) << name;
        ASSERT_EQ(native->h, reference->h) << name;
        const Difference d = compare(native.get(), reference.get());
        shares.emplace_back(d.share(), name);
        if (!d.alike())
            off << name << ": " << d.off << " of " << d.painted << " painted pixels ("
                << d.share() * 100 << "%) off, " << d.patches << " patches of 2 x 2\n";
    }
    for (const auto& [name, ref] : index.items())
        if (!svgs.count(name)) stale << " " << name << " (no such SVG)";
    EXPECT_TRUE(stale.str().empty())
        << "References older than their art:" << stale.str()
        << "\nAfter a change to the art, remake them: node tools/art/make_references.mjs";
    EXPECT_TRUE(off.str().empty()) << "Drawn natively otherwise than in the browser:\n"
                                   << off.str();

    std::sort(shares.rbegin(), shares.rend());
    std::ostringstream worst;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, shares.size()); ++i)
        worst << " " << shares[i].second << " " << shares[i].first * 100 << "%;";
    std::printf("nearest the line of %g%% off:%s\n", kMostOff * 100, worst.str().c_str());
}

// The tolerance is tight enough for what it is there for: a candy layer's gloss written as a
// share of its box (which the window's rasteriser draws as a circle, a bright band down the
// layer) fails it against the same gloss written out in the layer's own units, as the art
// writes it (drawn as the browser draws it, above).
TEST(ArtRaster, TheGlossAsAShareOfAWideBoxFails)
{
    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"60\" "
        "viewBox=\"0 0 300 60\"><defs>";
    const std::string stops =
        "<stop offset=\"0\" stop-color=\"#FFA7B6\"/><stop offset=\"0.55\" "
        "stop-color=\"#FF4F6E\"/><stop offset=\"1\" stop-color=\"#E6496A\"/>";
    const std::string layer =
        "</defs><rect x=\"0\" y=\"0\" width=\"300\" height=\"60\" rx=\"30\" "
        "fill=\"url(#g)\"/></svg>";
    const std::string shares = head + "<radialGradient id=\"g\" cx=\"38%\" cy=\"32%\" r=\"72%\">" +
                               stops + "</radialGradient>" + layer;
    const std::string own_units = head +
                                  "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" "
                                  "cx=\"0.38\" cy=\"0.32\" r=\"0.72\" "
                                  "gradientTransform=\"matrix(300 0 0 60 0 0)\">" +
                                  stops + "</radialGradient>" + layer;
    const Surface wrong = rgba(sdl::rasterise_svg(shares, 96, 20));
    const Surface right = rgba(sdl::rasterise_svg(own_units, 96, 20));
    ASSERT_TRUE(wrong && right) << SDL_GetError();
    const Difference d = compare(wrong.get(), right.get());
    EXPECT_GT(d.share(), 10 * kMostOff);
    EXPECT_GT(d.patches, 10 * kMostPatches);
    EXPECT_EQ(compare(right.get(), right.get()).off, 0);
}

}  // namespace
}  // namespace candy
