// Headless screenshots: a tiny draw list built here is drawn by the software renderer and the
// PNG is read back at known points. The screen is 720 x 1280 with the camera's half-height of
// 5, so a world point (x, y) lands on pixel (360 + 128 x, 640 - 128 y).
#include "platform/backend/sdl/painter.hpp"
#include "platform/backend/sdl/png_writer.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace candy {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& o, Rgb c)
{
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A white 100 x 100 square: one world unit, tinted by the item's colour.
constexpr const char* kSquareSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 "
    "100\">"
    "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#ffffff\"/></svg>\n";

class ArtFolder {
public:
    ArtFolder()
    {
        root_ = fs::temp_directory_path() /
                ("candy-shot-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(root_ / "art" / "fix");
        std::ofstream(root_ / "art" / "fix" / "square.svg") << kSquareSvg;
        art_ = ArtLibrary(std::make_shared<FolderAssets>(root_));
    }
    ~ArtFolder()
    {
        if (!std::getenv("CANDY_KEEP_SHOTS")) fs::remove_all(root_);
    }
    const ArtLibrary& art() const { return art_; }
    fs::path file(const std::string& name) const { return root_ / name; }

private:
    static inline int counter_ = 0;
    fs::path root_;
    ArtLibrary art_;
};

DrawItem sprite(Vec2 at, Color color, int order, Vec3 scale = {1, 1, 1}, float turn = 0)
{
    DrawItem d;
    d.collection = "fix";
    d.sprite = "square";
    d.color = color;
    d.size = {1, 1};
    d.sorting_order = order;
    d.transform = Affine::trs({at.x, at.y, 0}, {0, 0, turn}, scale);
    return d;
}

// The overlays' plain rectangle, filled from the left to `fill` as a bar is.
DrawItem bar_rect(float x, float y, float w, float h, Color color, float fill = 1)
{
    DrawItem d = ui_rect(x, y, w, h, color, {});
    d.fill = fill;
    return d;
}

constexpr Color kClear{0.2f, 0.2f, 0.8f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kYellow{1, 1, 0, 1};
constexpr Color kPurple{0.5f, 0, 0.5f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kOrange{1, 0.5f, 0, 1};

Rgb rgb(Color c)
{
    auto b = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b)};
}

// The scene of the picture: every kind of item the game draws.
DrawList fixture_list()
{
    DrawList list;
    list.clear = kClear;
    list.world.push_back(sprite({-1.5f, 3}, kRed, 0));
    list.world.push_back(sprite({1.5f, 3}, {0, 1, 0, 0.5f}, 0));     // half see-through green
    list.world.push_back(sprite({0, 1}, kWhite, 0, {2, 2, 1}, 45));  // a diamond
    // The candy (order 5) with a mask over its right third, and a lower order behind it.
    DrawItem backdrop;
    backdrop.color = kPurple;
    backdrop.size = {1, 1};
    backdrop.sorting_order = 1;
    backdrop.transform = Affine::trs({1, -1, 0}, {}, {1, 1, 1});
    list.world.push_back(backdrop);
    list.world.push_back(sprite({0, -1.5f}, kYellow, 5, {3, 3, 1}));
    DrawItem mask = sprite({1, -1.5f}, kWhite, 5, {1, 3, 1});
    mask.kind = DrawKind::Mask;
    mask.mask_back = 5;
    mask.mask_front = 5;
    list.world.push_back(mask);

    list.ui.push_back(bar_rect(100, 1100, 400, 40, kWhite, 0.5f));  // a plain half-full bar
    DrawItem bar = bar_rect(100, 1050, 400, 40, kOrange, 0.25f);    // an art bar a quarter full
    bar.collection = "fix";
    bar.sprite = "square";
    list.ui.push_back(bar);
    DrawItem text;
    text.kind = DrawKind::UiText;
    text.x = 0;
    text.y = 40;
    text.w = 720;
    text.h = 100;
    text.text = "Candy 10";
    text.font_size = 64;
    text.color = {0, 0, 0, 1};
    list.ui.push_back(text);
    list.ui.push_back(bar_rect(0, 1240, 720, 40, kWhite));
    list.overlay.push_back(bar_rect(0, 1240, 720, 40, kOrange));  // an ad banner over the UI
    return list;
}

class Picture {
public:
    explicit Picture(const fs::path& file) : s_(IMG_Load(file.string().c_str()))
    {
        if (s_) converted_ = SDL_ConvertSurfaceFormat(s_, SDL_PIXELFORMAT_RGBA32, 0);
    }
    ~Picture()
    {
        if (converted_) SDL_FreeSurface(converted_);
        if (s_) SDL_FreeSurface(s_);
    }
    bool ok() const { return converted_ != nullptr; }
    int w() const { return converted_->w; }
    int h() const { return converted_->h; }
    Rgb at(int x, int y) const
    {
        const auto* p =
            static_cast<const Uint8*>(converted_->pixels) + y * converted_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    Rgb world(Vec2 p, int offset_x = 0) const
    {
        return at(offset_x + static_cast<int>(360 + 128 * p.x), static_cast<int>(640 - 128 * p.y));
    }

private:
    SDL_Surface* s_;
    SDL_Surface* converted_ = nullptr;
};

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 3)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

TEST(Screenshot, DrawsEveryKindOfItemWhereTheWindowWould)
{
    ArtFolder folder;
    ScreenshotWriter write = sdl_screenshot_writer();
    std::string error;
    fs::path file = folder.file("shot.png");
    ASSERT_TRUE(write(fixture_list(), 720, 1280, file, folder.art(), error)) << error;
    Picture pic(file);
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic.w(), 720);
    ASSERT_EQ(pic.h(), 1280);

    const Rgb clear = rgb(kClear);
    struct Point {
        const char* what;
        Vec2 world;
        Rgb want;
    };
    const Point points[] = {
        {"sprite tinted red", {-1.5f, 3}, rgb(kRed)},
        {"half alpha over the background", {1.5f, 3}, {26, 153, 102}},
        {"inside the turned square", {0, 2.2f}, rgb(kWhite)},
        {"a corner the turn moved away", {0.9f, 1.9f}, clear},
        {"the candy outside the mask", {-1, -1.5f}, rgb(kYellow)},
        {"under the mask: the lower order shows", {1, -1}, rgb(kPurple)},
        {"under the mask: the background shows", {1, -2.5f}, clear},
        {"nothing drawn", {-2.5f, -4}, clear},
    };
    for (const Point& p : points) EXPECT_TRUE(near(pic.world(p.world), p.want)) << p.what;

    EXPECT_TRUE(near(pic.at(200, 1120), rgb(kWhite))) << "plain bar, filled part";
    EXPECT_TRUE(near(pic.at(400, 1120), clear)) << "plain bar, empty part";
    EXPECT_TRUE(near(pic.at(150, 1070), rgb(kOrange))) << "art bar, filled part";
    EXPECT_TRUE(near(pic.at(300, 1070), clear)) << "art bar, empty part";
    EXPECT_TRUE(near(pic.at(360, 1260), rgb(kOrange))) << "the ad over the UI";

    int ink = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 0; x < 720; ++x)
            if (near(pic.at(x, y), {0, 0, 0}, 40)) ++ink;
    EXPECT_GT(ink, 500) << "the text is drawn with the font";
}

// The assets as a phone's package serves them: bytes by their path, no folder to open files
// in. The game's font comes from them too; a monospaced one here, so that the text shows which
// font drew it.
class PackagedAssets final : public AssetSource {
public:
    std::map<std::string, std::string, std::less<>> files;
    std::string read(std::string_view path, std::size_t max_bytes) const override
    {
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > max_bytes)
            throw std::runtime_error(std::string(path) + ": not in the package");
        return it->second;
    }
    std::string read_head(std::string_view path, std::size_t bytes) const override
    {
        return read(path, SIZE_MAX).substr(0, bytes);
    }
    bool has(std::string_view path) const override { return files.count(path) > 0; }
    std::vector<ArtEntry> art() const override { return {{"fix", "square", Vec2{100, 100}}}; }
};

TEST(Screenshot, APackagesAssetsServeTheFontAsTheyServeTheArt)
{
    ArtFolder folder;
    auto packaged = std::make_shared<PackagedAssets>();
    packaged->files["art/fix/square.svg"] = kSquareSvg;
    std::ifstream mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                       std::ios::binary);
    ASSERT_TRUE(mono) << "Debian: fonts-dejavu-core";
    packaged->files["fonts/DejaVuSans-Bold.ttf"].assign(std::istreambuf_iterator<char>(mono), {});
    const ArtLibrary from_package(packaged);

    ScreenshotWriter write = sdl_screenshot_writer();
    std::string error;
    ASSERT_TRUE(write(fixture_list(), 720, 1280, folder.file("system.png"), folder.art(), error))
        << error;
    ASSERT_TRUE(write(fixture_list(), 720, 1280, folder.file("package.png"), from_package, error))
        << error;
    Picture system(folder.file("system.png")), package(folder.file("package.png"));
    ASSERT_TRUE(system.ok() && package.ok());
    int ink = 0, apart = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 0; x < 720; ++x) {
            if (near(package.at(x, y), {0, 0, 0}, 40)) ++ink;
            if (!near(package.at(x, y), system.at(x, y), 40)) ++apart;
        }
    EXPECT_GT(ink, 500) << "the text is drawn";
    EXPECT_GT(apart, 200) << "with the package's font, not the system's";
    EXPECT_TRUE(near(package.world({-1.5f, 3}), rgb(kRed))) << "the art from the package too";
}

TEST(Screenshot, OtherShapesShowTheSceneAroundTheGameWithoutBars)
{
    ArtFolder folder;
    ScreenshotWriter write = sdl_screenshot_writer();
    std::string error;
    fs::path file = folder.file("wide.png");
    // 800 wide: the 720-wide game sits in the middle, the scene's colour on either side.
    ASSERT_TRUE(write(fixture_list(), 800, 1280, file, folder.art(), error)) << error;
    Picture pic(file);
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(near(pic.at(10, 640), rgb(kClear))) << "the scene's colour, no bar";
    EXPECT_TRUE(near(pic.at(790, 300), pic.at(10, 640), 0)) << "both sides alike";
    EXPECT_TRUE(near(pic.world({-1.5f, 3}, 40), rgb(kRed)));
    EXPECT_TRUE(near(pic.world({1, -2.5f}, 40), rgb(kClear)));
}

TEST(Screenshot, ReportsWhatItCannotDo)
{
    ArtFolder folder;
    ScreenshotWriter write = sdl_screenshot_writer();
    std::string error;
    fs::path nowhere = folder.file("no/such/folder/shot.png");
    EXPECT_FALSE(write(fixture_list(), 720, 1280, nowhere, folder.art(), error));
    EXPECT_NE(error.find(nowhere.string()), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(write(fixture_list(), 0, 1280, folder.file("x.png"), folder.art(), error));
    EXPECT_FALSE(error.empty());
}

// [SECTION] The painter's art cache

struct SoftwareTarget {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~SoftwareTarget()
    {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

TEST(Painter, RasterisesArtOncePerSizeOnThisOutput)
{
    ArtFolder folder;
    SoftwareTarget target;
    ASSERT_NE(target.renderer, nullptr);
    std::vector<std::string> notes;
    sdl::Painter painter(target.renderer, folder.art(),
                         [&](const std::string& line) { notes.push_back(line); });

    DrawList list;
    list.world.push_back(sprite({0, 0}, kRed, 0));
    list.world.push_back(sprite({1, 0}, kWhite, 0));  // the same art at the same size
    painter.draw(list, 720, 1280);
    painter.draw(list, 720, 1280);
    EXPECT_EQ(painter.rasterisations(), 1);

    list.world[0] = sprite({0, 0}, kRed, 0, {1.2f, 1.2f, 1});  // a button's pulse
    painter.draw(list, 720, 1280);
    EXPECT_EQ(painter.rasterisations(), 1);
    list.world[0] = sprite({0, 0}, kRed, 0, {3, 3, 1});  // much bigger: a sharper raster
    painter.draw(list, 720, 1280);
    EXPECT_EQ(painter.rasterisations(), 2);

    painter.draw(list, 360, 640);  // the window's scale changed
    EXPECT_EQ(painter.rasterisations(), 4);
    painter.draw(list, 0, 0);  // minimised and back: nothing is lost
    painter.draw(list, 360, 640);
    EXPECT_EQ(painter.rasterisations(), 4);

    list.world.push_back(sprite({0, 0}, kRed, 0));
    list.world.back().sprite = "missing";
    painter.draw(list, 360, 640);
    painter.draw(list, 360, 640);
    ASSERT_EQ(notes.size(), 1u) << "a missing sprite is told once";
    EXPECT_NE(notes[0].find("fix/missing"), std::string::npos) << notes[0];
}

// A turned square's edges against the coverage an exact drawing gives each pixel there (how
// much of the pixel lies inside): a renderer that takes the nearest texel gets whole pixels in or
// out along the edge and speckles the art's own soft rim.
TEST(Painter, TurnedArtHasSmoothEdges)
{
    ArtFolder folder;
    SoftwareTarget target;
    ASSERT_NE(target.renderer, nullptr);
    sdl::Painter painter(target.renderer, folder.art());
    for (float turn : {20.0f, -35.0f, 160.0f}) {
        SCOPED_TRACE(turn);
        DrawList list;
        list.clear = {0, 0, 0, 1};
        list.world.push_back(sprite({0.3f, -0.2f}, kWhite, 0, {2, 2, 1}, turn));
        painter.draw(list, 720, 1280);
        // The square's middle and its sides' directions, in output pixels (y down).
        const float cx = 360 + 128 * 0.3f, cy = 640 + 128 * 0.2f, half = 128;
        const float c = std::cos(turn * 3.14159265f / 180), s = std::sin(turn * 3.14159265f / 180);
        const auto* px = static_cast<const std::uint32_t*>(target.surface->pixels);
        const int pitch = target.surface->pitch / 4;
        double error = 0;
        int edge_pixels = 0;
        for (int y = 400; y < 1000; ++y)
            for (int x = 120; x < 720; ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float along = std::fabs(dx * c - dy * s), across = std::fabs(dx * s + dy * c);
                float outside = std::max(along, across) - half;  // signed distance, roughly
                if (std::fabs(outside) > 1.5f || std::min(along, across) > half - 2) continue;
                float want = std::clamp(0.5f - outside, 0.0f, 1.0f);
                float got = static_cast<float>(px[y * pitch + x] >> 8 & 0xff) / 255.0f;
                error += std::fabs(got - want);
                ++edge_pixels;
            }
        ASSERT_GT(edge_pixels, 1500);
        EXPECT_LT(error / edge_pixels, 0.05) << "over " << edge_pixels << " pixels along the edges";
    }
}

// A sprite scaled a billion times (turned, mirrored, or upright and mostly off the output)
// reaches far beyond any output: its corners are no pixel counts, and the frame is drawn with
// the rest as it is.
TEST(Painter, ASpriteScaledFarBeyondTheOutputLeavesTheRestAsItIs)
{
    ArtFolder folder;
    SoftwareTarget target;
    sdl::Painter painter(target.renderer, folder.art());
    DrawList list;
    list.clear = {0, 0, 0, 1};
    list.world = {sprite({0, 0}, {0, 0, 1, 0.2f}, 0, {-1e9f, 1e9f, 1}, 30),
                  sprite({0, 0}, {0, 1, 0, 0.2f}, 0, {1e9f, -1e9f, 1}, -120),
                  sprite({-1e9f, 0}, {1, 1, 1, 0.2f}, 0, {2e9f, 1e9f, 1}),
                  sprite({1.5f, 3}, kRed, 1)};
    painter.draw(list, 720, 1280);
    const auto* px = static_cast<const Uint32*>(target.surface->pixels);
    EXPECT_EQ(px[(640 - 3 * 128) * 720 + 360 + 192] & 0xffffff, 0xff0000u);
}

// A drawing with numbers far beyond any art (the fuzzer's: a gradient on a path out at 1e38)
// crashed the SVG loader; it is refused with the place of the first such number, and a
// placeholder stands in for it, whole or as a strip.
TEST(Painter, ADrawingTheSvgLoaderCannotTakeIsRefusedAndSaysWhere)
{
    ArtFolder folder;
    std::ofstream(folder.file("art/fix/crafted.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\" "
           "viewBox=\"0 0 400 400\">\n<defs><radialGradient id=\"g\" cx=\"-1e38%\" cy=\"32%\" "
           "r=\"1e-38%\"><stop offset=\"0\" stop-color=\"#FFA7B6\"/><stop offset=\"1\" "
           "stop-color=\"#E6496A\"/></radialGradient></defs>\n"
           "<path d=\"M1e38 20 L1e38 1e38 L70 1e38 Z\" fill=\"url(#g)\"/>\n"
           "<g transform=\"rotate(99999999999 200 200)\"><circle r=\"5\"/></g></svg>\n";
    const ArtLibrary art(std::make_shared<FolderAssets>(folder.file("")));
    SoftwareTarget target;
    std::vector<std::string> notes;
    sdl::Painter painter(target.renderer, art,
                         [&](const std::string& line) { notes.push_back(line); });
    DrawList list;
    list.clear = {0, 0, 0, 1};
    DrawItem whole = sprite({0, 0}, kWhite, 0);
    whole.sprite = "crafted";
    // The same art mostly off the output's left edge: only a strip of it would be rasterised.
    DrawItem strip = whole;
    strip.size = {4, 4};
    strip.transform = Affine::trs({-360.0f / 128 - 2 + 0.15f, 0.3f, 0}, {}, {1, 1, 1});
    list.world = {whole, strip, sprite({1.5f, 3}, kRed, 0)};
    painter.draw(list, 720, 1280);

    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "art: \"fix/crafted\" is refused (line 2, <radialGradient> cx: -1e+38% "
              "lies beyond 800%); drawing a placeholder");
    const auto* px = static_cast<const Uint32*>(target.surface->pixels);
    EXPECT_GT(px[640 * 720 + 360] >> 16 & 0xff, 150u) << "the placeholder's pink";
    EXPECT_EQ(px[(640 - 3 * 128) * 720 + 360 + 192] & 0xffffff, 0xff0000u) << "the rest is drawn";
}

// A large sprite mostly off the output (a backdrop's edge piece) is rasterised only where it
// shows, and that strip looks as it does drawn from the whole raster.
TEST(Painter, ASpriteMostlyOffTheOutputLooksAsItsWholeRasterDoes)
{
    ArtFolder folder;
    // Soft edges at slants, so that a strip drawn a pixel off, or scaled apart, would show.
    std::ofstream(folder.file("art/fix/rings.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\" "
           "viewBox=\"0 0 400 400\"><rect x=\"0\" y=\"0\" width=\"400\" height=\"400\" "
           "fill=\"#3050ff\"/><circle cx=\"380\" cy=\"200\" r=\"150\" fill=\"#ff2040\"/>"
           "<path d=\"M395 0 L360 400 L370 400 Z\" fill=\"#ffff00\" opacity=\"0.6\"/></svg>\n";
    const ArtLibrary art(std::make_shared<FolderAssets>(folder.file("")));
    DrawList list;
    DrawItem d = sprite({0, 0}, kWhite, 0);
    d.sprite = "rings";
    d.size = {4, 4};
    // Its right edge 0.15 world units (19 pixels) inside the output's left edge.
    d.transform = Affine::trs({-360.0f / 128 - 2 + 0.15f, 0.3f, 0}, {}, {1, 1, 1});
    list.world.push_back(d);

    auto draw = [&](bool partial) {
        SoftwareTarget target;
        sdl::Painter painter(target.renderer, art);
        painter.set_partial_rasters(partial);
        painter.draw(list, 720, 1280);
        SDL_RenderPresent(target.renderer);
        const auto* p = static_cast<const Uint32*>(target.surface->pixels);
        return std::vector<Uint32>(p, p + 720 * 1280);
    };
    const std::vector<Uint32> part = draw(true), whole = draw(false);
    int most = 0, differing = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d = std::max(d, std::abs(static_cast<int>((part[i] >> shift) & 0xff) -
                                     static_cast<int>((whole[i] >> shift) & 0xff)));
        most = std::max(most, d);
        differing += d > 0;
    }
    EXPECT_LE(most, 24) << "edges may round apart, nothing more";
    EXPECT_LT(differing, 100) << "of the strip's ~10,000 pixels";
    EXPECT_NE(whole[640 * 720 + 10], whole[640 * 720 + 30]) << "the strip is drawn at all";
}

// A kept picture of another size than the game's (a 1 MB file can say 16384 x 16384) was
// decoded at its full size, once for the shelf's thumbnail and again for the big view.
TEST(Painter, DrawsAKeptPictureOnlyOfTheGamesSize)
{
    ArtFolder folder;
    auto write_red = [&](const char* name, int side) {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
        std::string error;
        EXPECT_TRUE(sdl::write_png(*s, folder.file(name), error)) << error;
        SDL_FreeSurface(s);
        return folder.file(name);
    };
    const fs::path kept = write_red("candy-000001.png", 512);
    const fs::path odd = write_red("candy-000002.png", 1024);
    SoftwareTarget target;
    ASSERT_NE(target.renderer, nullptr);
    std::vector<std::string> notes;
    sdl::Painter painter(target.renderer, folder.art(),
                         [&](const std::string& line) { notes.push_back(line); });
    auto shown = [&](const fs::path& file) {
        DrawList list;
        list.clear = kClear;
        for (float side : {260.0f, 600.0f}) {  // the shelf's thumbnail and its big view
            DrawItem d = ui_rect(0, 0, side, side, kWhite, "shelf");
            d.collection = kPictureFileCollection;
            d.sprite = file.string() + "|" + std::to_string(fs::file_size(file));
            list.ui.push_back(d);
        }
        painter.draw(list, 720, 1280);
        const auto* p = static_cast<const Uint8*>(target.surface->pixels) +
                        100 * target.surface->pitch + 100 * 4;
        const Uint32 pixel = *reinterpret_cast<const Uint32*>(p);
        Uint8 r, g, b;
        SDL_GetRGB(pixel, target.surface->format, &r, &g, &b);
        return Rgb{r, g, b};
    };
    EXPECT_TRUE(near(shown(kept), {255, 0, 0}));
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(near(shown(odd), {255, 0, 0})) << "not decoded: what stands for missing art";
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("is a picture of 1024 x 1024, not of the game's 512 x 512"),
              std::string::npos)
        << notes[0];
}

}  // namespace
}  // namespace candy
