// The game's content, checked as a whole: every sprite a scene or a name pattern can ask for
// exists and rasterises, and every clip of the sound bank renders at a sensible level, for
// the right length, and loops without a click where the game loops it.
#include "platform/audio/synth.hpp"
#include "platform/layout/layout.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using candy::audio::Pcm;
using candy::audio::SoundBank;

const fs::path kAssets = CANDY_ASSETS_DIR;
constexpr int kRate = 22050;

// [SECTION] Sprites

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The sprite rasterised at its own size, as RGBA8888.
Surface rasterise(const fs::path& svg)
{
    Surface loaded(IMG_Load(svg.c_str()));
    if (!loaded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

std::uint8_t alpha_at(const SDL_Surface& s, int x, int y)
{
    const auto* row = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch;
    return row[x * 4 + 3];
}

fs::path sprite_file(const std::string& collection, const std::string& sprite)
{
    return kAssets / "art" / collection / (sprite + ".svg");
}

std::vector<std::string> numbered(const std::string& prefix, int last,
                                  const std::string& suffix = "")
{
    std::vector<std::string> out;
    for (int n = 1; n <= last; ++n) out.push_back(prefix + std::to_string(n) + suffix);
    return out;
}

std::vector<std::string> candy_fills()
{
    std::vector<std::string> out;
    for (int shape = 1; shape <= 8; ++shape)
        for (int flavour = 1; flavour <= 6; ++flavour)
            out.push_back("c" + std::to_string(shape) + "_" + std::to_string(flavour));
    return out;
}

// The sprites the controllers give scene objects at run time, built from item numbers.
struct Swap {
    const char* scene;
    std::string object;
    std::vector<std::string> sprites;
};

std::vector<Swap> run_time_sprites()
{
    std::vector<Swap> out = {
        {"kitchenScene", "of", {"On", "off"}},          {"kitchenScene", "burner", {"burn", "1"}},
        {"mouldscene", "fruit", numbered("m_", 6)},     {"mouldscene", "stick", numbered("s", 6)},
        {"mouldscene", "candy", numbered("c", 8, "_")}, {"mouldscene", "fillcandy", candy_fills()},
        {"mouldscene", "layers", numbered("l_", 6)},    {"decoration", "fillcandy", candy_fills()},
        {"decoration", "stick", numbered("s", 6)},
    };
    for (int n = 1; n <= 26; ++n)
        out.push_back({"decoration", "a" + std::to_string(n), {"a_" + std::to_string(n)}});
    for (int n = 1; n <= 12; ++n)
        out.push_back({"decoration", "fe_" + std::to_string(n), {"f" + std::to_string(n)}});
    for (int n = 1; n <= 8; ++n)
        out.push_back({"decoration", "co_" + std::to_string(n), {"cg" + std::to_string(n)}});
    return out;
}

// Every component of every object of every scene file, with the file's name.
void for_each_scene_component(
    const std::function<void(const std::string& scene, const std::string& object,
                             const nlohmann::json& component)>& fn)
{
    const fs::path scenes = kAssets / "scenes";
    if (!fs::exists(scenes)) return;
    std::function<void(const std::string&, const nlohmann::json&)> walk =
        [&](const std::string& scene, const nlohmann::json& objects) {
            if (!objects.is_array()) return;
            for (const auto& o : objects) {
                if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
                    for (const auto& c : *cs) fn(scene, o.value("name", ""), c);
                if (auto ch = o.find("children"); ch != o.end()) walk(scene, *ch);
            }
        };
    for (const auto& entry : fs::directory_iterator(scenes)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(scene.is_discarded()) << entry.path();
        walk(entry.path().filename().string(), scene.value("objects", nlohmann::json::array()));
    }
}

TEST(Sprites, EverySvgRasterisesAtItsOwnSizeAndShowsSomething)
{
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / "art")) {
        if (entry.path().extension() != ".svg") continue;
        ++files;
        const std::string name = fs::relative(entry.path(), kAssets / "art").string();
        Surface s = rasterise(entry.path());
        ASSERT_TRUE(s) << name << ": " << IMG_GetError();
        EXPECT_GE(s->w, 8) << name;
        EXPECT_GE(s->h, 8) << name;
        int opaque = 0;
        for (int y = 0; y < s->h; y += 2)
            for (int x = 0; x < s->w; x += 2) opaque += alpha_at(*s, x, y) > 128;
        EXPECT_GT(opaque, 0) << name << " draws nothing";
    }
    EXPECT_GT(files, 200u);
}

TEST(Sprites, EverySpriteAControllerSwapsInIsInItsObjectsCollection)
{
    // scene -> object name -> the collection of its sprite renderer
    std::map<std::string, std::map<std::string, std::string>> collection_of;
    for_each_scene_component(
        [&](const std::string& scene, const std::string& object, const nlohmann::json& c) {
            if (c.value("type", "") == "SpriteRenderer" && c.contains("collection"))
                collection_of[fs::path(scene).stem().string()][object] = c.value("collection", "");
        });
    ASSERT_FALSE(collection_of.empty()) << "no scene has a sprite renderer";
    for (const Swap& swap : run_time_sprites()) {
        if (!collection_of.count(swap.scene)) continue;
        auto& objects = collection_of[swap.scene];
        auto it = objects.find(swap.object);
        if (it == objects.end()) {
            ADD_FAILURE() << swap.scene << ": no sprite renderer on \"" << swap.object << "\"";
            continue;
        }
        for (const auto& sprite : swap.sprites)
            EXPECT_TRUE(fs::exists(sprite_file(it->second, sprite)))
                << swap.scene << ": \"" << swap.object << "\" draws from " << it->second
                << ", which lacks " << sprite;
    }
}

// The candy's frame is a rim drawn round an empty middle. Whatever of its canvas the outside
// reaches through transparent pixels lies outside the candy; the rest is the candy's silhouette.
std::vector<bool> outside_of(const SDL_Surface& frame)
{
    const int w = frame.w, h = frame.h;
    std::vector<bool> out(static_cast<std::size_t>(w) * h, false);
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (out[i] || alpha_at(frame, x, y) > 0) return;
        out[i] = true;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < w; ++x) visit(x, 0), visit(x, h - 1);
    for (int y = 0; y < h; ++y) visit(0, y), visit(w - 1, y);
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    return out;
}

TEST(Sprites, EveryFillSitsInsideItsShape)
{
    for (int shape = 1; shape <= 8; ++shape) {
        const std::string frame_name = "c" + std::to_string(shape) + "_";
        Surface frame = rasterise(sprite_file("candy", frame_name));
        ASSERT_TRUE(frame) << frame_name;
        const std::vector<bool> outside = outside_of(*frame);
        for (int flavour = 1; flavour <= 6; ++flavour) {
            const std::string fill = frame_name + std::to_string(flavour);
            Surface f = rasterise(sprite_file("candy", fill));
            ASSERT_TRUE(f) << fill;
            ASSERT_EQ(f->w, frame->w) << fill << " is not drawn on its shape's canvas";
            ASSERT_EQ(f->h, frame->h) << fill << " is not drawn on its shape's canvas";
            int spilt = 0, inside = 0;
            for (int y = 0; y < f->h; ++y)
                for (int x = 0; x < f->w; ++x) {
                    if (alpha_at(*f, x, y) < 128) continue;
                    (outside[static_cast<std::size_t>(y) * f->w + x] ? spilt : inside) += 1;
                }
            EXPECT_GT(inside, 0) << fill;
            EXPECT_EQ(spilt, 0) << fill << " spills out of " << frame_name;
        }
    }
}

// The candy shapes the bites are counted on (written with the art) lie where the candy is drawn:
// a cell marked candy is opaque at its middle in every flavour's fill, one marked empty is not
// (a few cells on the outline, where the stroke reaches past the outline, may differ).
TEST(Sprites, TheEatenCandysShapesLieOnItsPicture)
{
    std::ifstream in(kAssets / "shapes" / "candies.json");
    nlohmann::json shapes = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(shapes.is_discarded());
    const int grid = shapes["grid"], size = shapes["size"];
    for (int shape = 1; shape <= 8; ++shape) {
        const auto& rows = shapes["shapes"][std::to_string(shape)];
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(grid)) << shape;
        for (int flavour = 1; flavour <= 6; ++flavour) {
            const std::string fill = "c" + std::to_string(shape) + "_" + std::to_string(flavour);
            Surface s = rasterise(sprite_file("candy", fill));
            ASSERT_TRUE(s && s->w == size && s->h == size) << fill;
            int cells = 0, off = 0;
            for (int row = 0; row < grid; ++row)
                for (int col = 0; col < grid; ++col) {
                    const bool candy = rows[row].get<std::string>()[col] == '#';
                    const int x = (2 * col + 1) * size / (2 * grid),
                              y = (2 * row + 1) * size / (2 * grid);
                    off += candy != (alpha_at(*s, x, y) > 128);
                    ++cells;
                }
            EXPECT_LE(off, cells / 50) << fill << ": " << off << " of " << cells << " cells";
        }
    }
}

// The oven knob is drawn greyed while it waits and once it has cooked, in its own colours when
// it is ready, and lit when it is on. A grey knob looks the same greyed or not, so the ready one
// must be coloured, and the lit one of another colour.
TEST(Sprites, TheOvenKnobReadsReadyAndOnAtAGlance)
{
    struct Mean {
        double r = 0, g = 0, b = 0, saturation = 0;
    };
    auto mean_of_opaque = [](const char* sprite) {
        Surface s = rasterise(sprite_file("kitchen", sprite));
        Mean m;
        int n = 0;
        if (!s) return m;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                if (alpha_at(*s, x, y) < 255) continue;
                const auto* px = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
                m.r += px[0], m.g += px[1], m.b += px[2];
                m.saturation += hi ? (hi - lo) / static_cast<double>(hi) : 0;
                ++n;
            }
        if (n) m.r /= n, m.g /= n, m.b /= n, m.saturation /= n;
        return m;
    };
    Mean ready = mean_of_opaque("off"), on = mean_of_opaque("On");
    EXPECT_GT(ready.saturation, 0.35) << "the knob that waits to be turned is grey";
    EXPECT_GT(on.saturation, 0.35) << "the lit knob is grey";
    EXPECT_GT(std::hypot(ready.r - on.r, ready.g - on.g, ready.b - on.b), 100)
        << "ready and on look alike";
}

TEST(Sprites, EverySpriteTheScenesNameExists)
{
    std::size_t named = 0;
    for_each_scene_component([&](const std::string& scene, const std::string& /*object*/,
                                 const nlohmann::json& c) {
        auto col = c.find("collection");
        auto spr = c.find("sprite");
        if (col == c.end() || spr == c.end() || !col->is_string() || !spr->is_string()) return;
        if (spr->get<std::string>().empty()) return;  // a plain rectangle
        ++named;
        EXPECT_TRUE(fs::exists(sprite_file(*col, *spr))) << scene << ": " << *col << "/" << *spr;
    });
    EXPECT_GT(named, 0) << "no scene names a sprite";
}

// Beyond the 9:16 frame each backdrop goes on in four edge pieces, its children, drawn under it
// (one sorting order lower). Each reaches under the backdrop's edge by the 4 SVG px its art is
// drawn for (OVERLAP in tools/art/make_art.py): a gap, or a smoothed edge beside a smoothed edge,
// lets the clear colour through as a line down the side of a wide screen, and any other overlap
// puts the carried-on art out of line. The pieces above and below reach across the widest
// picture the game shows.
TEST(Sprites, EdgePiecesMeetTheirBackdrop)
{
    struct Piece {
        const char* name;
        int axis;  // 0: x, 1: y
        int side;  // the backdrop edge it meets: -1 low, +1 high
    };
    constexpr Piece kPieces[] = {
        {"bg_left", 0, -1}, {"bg_right", 0, 1}, {"bg_below", 1, -1}, {"bg_above", 1, 1}};
    constexpr float kOverlap = 0.04f;  // world units
    // The sprite's size in world units, from its SVG header (100 SVG pixels a unit).
    auto size_of = [](const nlohmann::json& o) -> std::optional<std::pair<float, float>> {
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            if (!c.contains("sprite") || !c.contains("collection")) continue;
            std::ifstream in(sprite_file(c["collection"], c["sprite"]));
            std::string head(256, '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            auto at = head.find("width=\""), ht = head.find("height=\"");
            if (at == std::string::npos || ht == std::string::npos) return std::nullopt;
            return std::pair{std::stof(head.substr(at + 7)) / 100.0f,
                             std::stof(head.substr(ht + 8)) / 100.0f};
        }
        return std::nullopt;
    };
    auto order_of = [](const nlohmann::json& o) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.contains("sorting_order")) return c["sorting_order"].get<int>();
        return 0;
    };
    int backdrops = 0;
    std::function<void(const std::string&, const nlohmann::json&)> walk =
        [&](const std::string& scene, const nlohmann::json& objects) {
            for (const auto& o : objects) {
                const auto children = o.value("children", nlohmann::json::array());
                for (const auto& child : children) {
                    for (const Piece& p : kPieces) {
                        if (child.value("name", "") != p.name) continue;
                        SCOPED_TRACE(scene + ": " + p.name);
                        auto outer = size_of(o), piece = size_of(child);
                        ASSERT_TRUE(outer && piece);
                        auto pos = child.value("position", std::vector<float>{0, 0, 0});
                        float half_outer = p.axis ? outer->second / 2 : outer->first / 2;
                        float half_piece = p.axis ? piece->second / 2 : piece->first / 2;
                        // how far the piece's inner edge reaches past the backdrop's edge
                        float overlap = half_outer + half_piece - p.side * pos[p.axis];
                        EXPECT_NEAR(overlap, kOverlap, 1e-4f) << "out of line with its art";
                        EXPECT_LT(order_of(child), order_of(o)) << "drawn over the backdrop";
                        EXPECT_EQ(pos[1 - p.axis], 0.0f) << "out of line";
                        if (p.axis == 1) {
                            // world units to reference pixels, as the cameras show them
                            EXPECT_GE(piece->first * candy::kReferenceView.pixels_per_unit(),
                                      candy::kWidestPicture)
                                << "narrower than the widest picture";
                        }
                        backdrops += p.axis == 0 && p.side < 0;
                    }
                }
                walk(scene, children);
            }
        };
    for (const auto& entry : fs::directory_iterator(kAssets / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(scene.is_discarded()) << entry.path();
        walk(entry.path().filename().string(), scene.value("objects", nlohmann::json::array()));
    }
    EXPECT_GE(backdrops, 5) << "splash, main page, kitchen, mould and decoration";
}

// Where a backdrop meets its side pieces, what runs across the join (the kitchen's counter, the
// mould's rails) runs on straight to each sprite's edge: drawn with its rounded ends past the
// edges, so no cap of its outline shows at the join on a 3:4 tablet. Each band's art changes
// only from top to bottom there, so every pixel near an edge is the one a little further in.
TEST(Sprites, WhatRunsAcrossAJoinRunsStraightToTheEdge)
{
    struct Band {
        const char* collection;
        int y0, y1;  // SVG px rows
    };
    constexpr Band kBands[] = {{"kitchen", 614, 676}, {"mould", 800, 840}};
    constexpr int kNear = 12, kIn = 24;  // px from the edge: checked, and the row's own colour
    for (const Band& band : kBands) {
        for (const char* sprite : {"bg", "bg_left", "bg_right"}) {
            SCOPED_TRACE(std::string(band.collection) + "/" + sprite);
            Surface s = rasterise(sprite_file(band.collection, sprite));
            ASSERT_TRUE(s);
            auto pixel = [&](int x, int y) {
                const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                return std::array<int, 4>{p[0], p[1], p[2], p[3]};
            };
            // The edges that meet the backdrop: the backdrop's two, a piece's inner one.
            std::vector<int> edges;
            if (std::string(sprite) != "bg_left") edges.push_back(0);
            if (std::string(sprite) != "bg_right") edges.push_back(s->w - 1);
            int off = 0;
            for (int edge : edges) {
                const int in = edge == 0 ? 1 : -1;
                for (int y = band.y0; y < band.y1; ++y) {
                    const auto want = pixel(edge + in * kIn, y);
                    for (int d = 0; d < kNear; ++d) {
                        const auto got = pixel(edge + in * d, y);
                        for (int k = 0; k < 4; ++k) off += std::abs(got[k] - want[k]) > 6;
                    }
                }
            }
            EXPECT_EQ(off, 0) << "the band is not straight at the join";
        }
    }
}

// The main page's two hills go on from the backdrop into each side piece along the same line:
// meeting at the same height and leaving in the same direction, so no corner shows where the
// ground goes on. Read from the rasterised art: each hill's outline, the darker line its fill is
// drawn with, found down each column near the join, on both sides of it.
TEST(Sprites, TheMainPagesHillsGoOnAcrossTheJoinsWithoutACorner)
{
    Surface back = rasterise(sprite_file("main", "bg"));
    Surface left = rasterise(sprite_file("main", "bg_left"));
    Surface right = rasterise(sprite_file("main", "bg_right"));
    ASSERT_TRUE(back && left && right);
    constexpr int kOverlap = 4;  // the pieces reach this far under the backdrop (see above)
    // The outlines' rows in a column: the first dark run below the sky, then the next one.
    auto outlines = [](const SDL_Surface& s, int x) {
        std::vector<int> rows;
        bool in = false;
        for (int y = 450; y < s.h && rows.size() < 2; ++y) {
            const auto* p = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * 4;
            const bool dark = p[0] + p[1] + p[2] < 520;
            if (dark && !in) rows.push_back(y);
            in = dark;
        }
        return rows;
    };
    // A hill's outline height and slope at the join, fitted over a few columns of one sprite.
    struct Line {
        float y, slope;
    };
    auto fit = [&](const SDL_Surface& s, int from, int to, int join, int hill) {
        float n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int x = from; x <= to; ++x) {
            const auto rows = outlines(s, x);
            if (rows.size() < 2) continue;
            const float fx = static_cast<float>(x - join), fy = static_cast<float>(rows[hill]);
            n += 1, sx += fx, sy += fy, sxx += fx * fx, sxy += fx * fy;
        }
        const float slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        return Line{(sy - slope * sx) / n, slope};
    };
    const int w = back->w;
    for (int hill = 0; hill < 2; ++hill) {
        SCOPED_TRACE(hill == 0 ? "the far hill" : "the near hill");
        // Left: the piece's column w - kOverlap lies under the backdrop's column 0.
        const Line l_piece = fit(*left, w - kOverlap - 16, w - kOverlap - 4, w - kOverlap, hill);
        const Line l_back = fit(*back, 4, 16, 0, hill);
        EXPECT_NEAR(l_piece.y, l_back.y, 3.0f) << "the left piece meets it higher or lower";
        EXPECT_NEAR(l_piece.slope, l_back.slope, 0.2f) << "a corner at the left join";
        // Right: the piece's column kOverlap lies under the backdrop's right edge.
        const Line r_back = fit(*back, w - 16, w - 4, w, hill);
        const Line r_piece = fit(*right, kOverlap + 4, kOverlap + 16, kOverlap, hill);
        EXPECT_NEAR(r_piece.y, r_back.y, 3.0f) << "the right piece meets it higher or lower";
        EXPECT_NEAR(r_piece.slope, r_back.slope, 0.2f) << "a corner at the right join";
        // Under the backdrop's edge each piece draws the backdrop's own outline, so a screen a
        // hair wider than the backdrop, which shows the piece beside its last column, finds the
        // outline where the backdrop would have drawn it: no step at the edge.
        for (int k = 0; k < kOverlap; ++k) {
            const auto l = outlines(*left, w - kOverlap + k), b0 = outlines(*back, k);
            const auto r = outlines(*right, k), b1 = outlines(*back, w - kOverlap + k);
            ASSERT_TRUE(l.size() == 2 && b0.size() == 2 && r.size() == 2 && b1.size() == 2);
            EXPECT_NEAR(l[hill], b0[hill], 1) << "a step at the left edge, column " << k;
            EXPECT_NEAR(r[hill], b1[hill], 1) << "a step at the right edge, column " << k;
        }
    }
}

// [SECTION] Sounds

class Sounds : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bank_ = std::make_unique<SoundBank>(SoundBank::load(kAssets / "sounds" / "sounds.json"));
    }
    static void TearDownTestSuite() { bank_.reset(); }
    static const SoundBank& bank() { return *bank_; }

    static double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count)
    {
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            double v = s[(from + i) % s.size()] / 32767.0;
            sum += v * v;
        }
        return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    }
    static double peak(const std::vector<std::int16_t>& s)
    {
        int p = 0;
        for (auto v : s) p = std::max(p, std::abs(static_cast<int>(v)));
        return p / 32767.0;
    }

private:
    static inline std::unique_ptr<SoundBank> bank_;
};

TEST_F(Sounds, EveryClipTheScenesPlayIsThereAndLoopsWhereTheGameLoopsIt)
{
    struct Want {
        const char* clip;
        bool loops;
    };
    const Want wants[] = {
        {"bgsound", true},    {"click", false},          {"nextclick", false},
        {"p_sound", false},   {"clock", true},           {"gasburn", true},
        {"oventin", false},   {"sounds", true},          {"m_pouring", true},
        {"w_pouring", true},  {"j_pouring", true},       {"gridsound", false},
        {"selection", false}, {"s_machine", true},       {"tin", false},
        {"eating", false},    {"eatingsound", false},    {"button_down", false},
        {"button_up", false}, {"button_pressed", false}, {"pickup", false},
        {"putdown", false},
    };
    for (const Want& w : wants) {
        const auto* info = bank().info(w.clip);
        ASSERT_NE(info, nullptr) << w.clip;
        EXPECT_EQ(info->loops, w.loops) << w.clip;
    }
    // The music plays through the whole game: long enough not to tire.
    EXPECT_GE(bank().info("bgsound")->seconds, 30.0f);
}

TEST_F(Sounds, EveryClipTheScenesNameIsInTheBank)
{
    for_each_scene_component(
        [&](const std::string& scene, const std::string& object, const nlohmann::json& c) {
            for (const auto& [field, value] : c.items()) {
                const bool names_clip =
                    field == "clip" || (field.size() > 5 && field.ends_with("Sound"));
                if (!names_clip || !value.is_string() || value.get<std::string>().empty()) continue;
                EXPECT_TRUE(bank().has(value)) << scene << ": " << object << "." << field << " \""
                                               << value.get<std::string>() << "\"";
            }
        });
}

TEST_F(Sounds, EveryClipIsAudibleUnclippedAndNoLouderThanTheMusic)
{
    const Pcm& music = bank().pcm("bgsound");
    const double music_peak = peak(music.samples);
    const double music_rms = rms(music.samples, 0, music.samples.size());
    for (const auto& name : bank().names()) {
        const Pcm& pcm = bank().pcm(name);
        const auto& s = pcm.samples;
        ASSERT_FALSE(s.empty()) << name;
        const double p = peak(s);
        EXPECT_GT(p, 0.05) << name << " is all but silent";
        EXPECT_LT(p, 0.95) << name << " clips";
        EXPECT_LE(p, music_peak + 1e-3) << name << " peaks over the music";
        // The loudness while it sounds: its loudest tenth of a second.
        const std::size_t window = std::min<std::size_t>(s.size(), kRate / 10);
        double loudest = 0;
        for (std::size_t at = 0; at + window <= s.size(); at += window / 2)
            loudest = std::max(loudest, rms(s, at, window));
        EXPECT_LT(loudest, 2.5 * music_rms) << name << " is much louder than the music";
    }
}

TEST_F(Sounds, LengthsMatchWhatTheBankReportsAtAnyRate)
{
    for (const auto& name : bank().names()) {
        const Pcm& pcm = bank().pcm(name);
        EXPECT_EQ(pcm.sample_rate, kRate);
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.samples.size(),
                  static_cast<std::size_t>(std::lround(bank().info(name)->seconds * kRate)))
            << name;
    }
    // A device may open at another rate; a short loop and a one-shot keep their length.
    for (const char* name : {"clock", "tin"}) {
        const Pcm& at48 = bank().pcm(name, 48000);
        EXPECT_EQ(at48.sample_rate, 48000);
        EXPECT_EQ(at48.samples.size(),
                  static_cast<std::size_t>(std::lround(bank().info(name)->seconds * 48000)))
            << name;
    }
}

// A click at the seam is a step from the last sample to the first that the clip never makes
// anywhere else; a one-shot must end (and start) near silence for the same reason.
TEST_F(Sounds, LoopsAreSeamlessAndOneShotsEndSoftly)
{
    for (const auto& name : bank().names()) {
        const auto& s = bank().pcm(name).samples;
        const std::size_t n = s.size();
        ASSERT_GT(n, 16u) << name;
        if (bank().info(name)->loops) {
            std::vector<int> steps;
            steps.reserve(n);
            for (std::size_t i = 1; i < n; ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
            const int usual = steps[steps.size() * 999 / 1000];
            const int seam = std::abs(s[0] - s[n - 1]);
            EXPECT_LE(seam, usual) << name << ": the loop clicks at its seam";
            EXPECT_GE(bank().info(name)->seconds, 0.9f) << name << " is too short a loop";
        } else {
            EXPECT_LT(std::abs(s[n - 1]) / 32767.0, 0.01) << name << " stops abruptly";
            EXPECT_LT(std::abs(s[0]) / 32767.0, 0.05) << name << " starts with a click";
        }
    }
}

}  // namespace
