// Every stage on the shapes of screen a family meets: a 9:16 phone, a tall 19.5:9 phone, a 4:3
// tablet, and sideways a laptop's 16:9, a tablet's 4:3 and a wide monitor's 21:9. What they would
// see: no flat bars beside the game (the backdrop goes on past the 9:16 frame) out to the widest
// picture the art is made for, one quiet colour past it, nothing waiting off stage on the
// picture, nothing to tap under the banner, nothing to tap cut by the frame's edge, and every tap
// target at least 48 CSS px (the 48 dp a child's finger needs) on a 390 x 844 phone.
// Then every target a child meets, stage by stage with the grids open, on the smallest phone
// the game is made for (360 x 640): big enough, clear of the screen's sides, and as big as
// its picture.
#include "core/game_manager.hpp"
#include "core/panels.hpp"
#include "core/sprite_button.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/input/input.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/ui.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using candy::Vec2;
namespace fs = std::filesystem;

struct Shape {
    int w, h;
    const char* name;
    candy::SafeInsets insets{};
};
const Shape kShapes[] = {{720, 1280, "9:16"},
                         {390, 844, "19.5:9"},
                         {768, 1024, "4:3"},
                         {1280, 720, "16:9 sideways"},
                         {2048, 1536, "4:3 sideways"},
                         {2560, 1080, "21:9"},
                         {1170, 2532, "19.5:9 with a notch", {141, 0, 102, 0}}};
const int kShapeCount = static_cast<int>(std::size(kShapes));
const char* const kStages[] = {"kitchenScene", "mouldscene", "decoration"};

// The 9:16 frame in world units, as the game's cameras show it, with a hair of slack for rounding.
constexpr float kFrameHalfHeight = candy::kDefaultHalfHeight + 1e-3f;
constexpr float kFrameHalfWidth =
    candy::kDefaultHalfHeight * candy::kReferenceWidth / candy::kReferenceHeight + 1e-3f;

struct Box {
    float x0, y0, x1, y1;
};

// What a finger can take now: each enabled collider on an active object, with some width.
std::vector<std::pair<std::string, Box>> tap_targets(candy::World& world)
{
    std::vector<std::pair<std::string, Box>> out;
    world.for_each_component<candy::BoxCollider>([&](candy::BoxCollider& c) {
        if (!c.enabled() || !c.object().active_in_hierarchy()) return;
        auto [lo, hi] = c.world_bounds();
        if (hi.x - lo.x < 1e-4f || hi.y - lo.y < 1e-4f) return;
        out.push_back({c.object().path(), {lo.x, lo.y, hi.x, hi.y}});
    });
    return out;
}

// Distinct colours among pixels sampled in a rectangle of the picture.
int colours_in(SDL_Surface* s, int x0, int y0, int x1, int y1)
{
    std::set<std::uint32_t> seen;
    for (int y = y0; y < y1; y += 3)
        for (int x = x0; x < x1; x += 3) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            seen.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    return static_cast<int>(seen.size());
}

// The game's screenshot as it is now, RGBA, or null (a failure says why).
SDL_Surface* screenshot(candy::test::GameFixture& game)
{
    const fs::path file = game.scratch_dir() / "shot.png";
    std::string error;
    if (!game.headless().write_screenshot(file, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return s;
}

class ScreenShapes : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ScreenShapes, NoBarsNothingUnderTheBannerNothingCutAndBigEnoughTargets)
{
    const Shape shape = kShapes[std::get<0>(GetParam())];
    const std::string stage = kStages[std::get<1>(GetParam())];
    SCOPED_TRACE(stage + " on " + shape.name);
    candy::test::GameOptions options;
    options.engine.screen_width = shape.w;
    options.engine.screen_height = shape.h;
    options.engine.safe_insets = shape.insets;
    options.ads =
        candy::ads::ad_config({{"primary", {{"banner", {{"latency", 0.1}, {"fill", true}}}}}});
    candy::test::GameFixture game(options);
    game.start("kitchenScene");  // the stage that asks for the banner, which stays up
    game.run_seconds(0.5f);
    if (stage != "kitchenScene") {
        game.world().load_scene(stage);
        game.step();
    }
    game.run_seconds(2.5f);  // panels shut, items arrived

    nlohmann::json dump = game.engine().dump();
    ASSERT_EQ(dump["screen"]["size"], nlohmann::json({shape.w, shape.h}));
    const auto& seen = dump["screen"]["world"];
    Box visible{seen[0].get<float>(), seen[1].get<float>(), seen[2].get<float>(),
                seen[3].get<float>()};

    const auto targets = tap_targets(game.world());
    ASSERT_FALSE(targets.empty());
    const candy::SafeFrame frame = candy::safe_frame(shape.w, shape.h, shape.insets);
    for (const auto& [path, b] : targets) {
        bool on_screen =
            b.x1 > visible.x0 && b.x0 < visible.x1 && b.y1 > visible.y0 && b.y0 < visible.y1;
        if (!on_screen) continue;
        EXPECT_TRUE(b.x0 >= -kFrameHalfWidth && b.x1 <= kFrameHalfWidth &&
                    b.y0 >= -kFrameHalfHeight && b.y1 <= kFrameHalfHeight)
            << path << " is cut by the frame's edge";
        if (shape.w == 390) {
            const float px_per_unit =
                candy::ScreenView{.frame = frame}.pixels_per_unit();  // CSS px
            EXPECT_GE((b.x1 - b.x0) * px_per_unit, 48.0f) << path;
            EXPECT_GE((b.y1 - b.y0) * px_per_unit, 48.0f) << path;
        }
        // The banner, reference pixels -> world units of the frame.
        for (const auto& banner : dump["ads"]["banners"]) {
            const auto& r = banner["rect"];
            const Vec2 top_left =
                candy::kReferenceView.screen_to_world({r[0].get<float>(), r[1].get<float>()});
            const Vec2 bottom_right = candy::kReferenceView.screen_to_world(
                {r[0].get<float>() + r[2].get<float>(), r[1].get<float>() + r[3].get<float>()});
            const float x0 = top_left.x, x1 = bottom_right.x, y0 = bottom_right.y, y1 = top_left.y;
            bool under = b.x1 > x0 && b.x0 < x1 && b.y1 > y0 && b.y0 < y1;
            EXPECT_FALSE(under) << path << " lies under the banner";
        }
    }
    ASSERT_TRUE(dump["ads"]["banner_shown"].get<bool>());

    // No bars: outside the frame the backdrop goes on, so it holds more than a flat colour.
    SDL_Surface* s = screenshot(game);
    ASSERT_NE(s, nullptr);
    // Nowhere does the screen's clear colour show, not even in a column at the screen's edge
    // where a piece above or below the frame fell a pixel short.
    {
        const candy::Color c = game.engine().draw_list().clear;
        auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
        const std::uint32_t clear = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        int seen = 0;
        auto look = [&](int x, int y) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            seen += static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]) == clear;
        };
        for (int x = 0; x < s->w; ++x) look(x, 0), look(x, s->h - 1);
        for (int y = 0; y < s->h; ++y) look(0, y), look(s->w - 1, y);
        EXPECT_EQ(seen, 0) << "pixels of the clear colour at the screen's edges";
    }
    if (frame.y > 0) {
        EXPECT_GT(colours_in(s, 0, 0, s->w, frame.y), 8) << "above the frame";
        EXPECT_GT(colours_in(s, 0, frame.y + frame.h, s->w, s->h), 8) << "below the frame";
    }
    // Sideways: the backdrop goes on out to the picture's edges, and past them the border is
    // the scene's one quiet colour (a pixel's margin for the smoothed edge between them).
    const candy::ReferenceBox picture = game.engine().input().picture_area();
    const int left =
        std::max(0, static_cast<int>(candy::reference_to_screen({picture.x0, 0}, frame).x));
    const int right =
        std::min(s->w, static_cast<int>(candy::reference_to_screen({picture.x1, 0}, frame).x));
    if (frame.x > 0) {
        EXPECT_GT(colours_in(s, left, 0, frame.x, s->h), 8) << "left of the frame";
        EXPECT_GT(colours_in(s, frame.x + frame.w, 0, right, s->h), 8) << "right of the frame";
    }
    if (left > 0) {
        EXPECT_EQ(colours_in(s, 0, 0, left - 1, s->h), 1) << "the border at the left";
        EXPECT_EQ(colours_in(s, right + 1, 0, s->w, s->h), 1) << "the border at the right";
    }
    SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ScreenShapes,
                         ::testing::Combine(::testing::Range(0, kShapeCount),
                                            ::testing::Range(0, 3)));

// What a scene's camera shows of its world (the picture, x +-3.75 at most), in world units.
Box shown_world(candy::test::GameFixture& game)
{
    const nlohmann::json w = game.engine().dump()["screen"]["world"];
    return {w[0].get<float>(), w[1].get<float>(), w[2].get<float>(), w[3].get<float>()};
}

bool is_backdrop(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return name == "bg" || name == "background" || name.rfind("bg_", 0) == 0;
}

// Whatever the scenes place off stage to wait for its turn (the exit dialog, the Next and home
// buttons, the kitchen's bottles, the mould's flavour) lies wholly beyond the widest picture: on a
// 3:4 tablet, which shows all of that picture, and on the wide screens whose border stands beyond
// it. Only the backdrop and its edge pieces lie wholly outside the frame on the picture.
TEST(OffStage, NothingWaitingThereIsOnThePicture)
{
    for (const Shape& shape : {kShapes[2], kShapes[3]}) {
        for (const char* stage : {"mainpage", "kitchenScene", "mouldscene", "decoration"}) {
            SCOPED_TRACE(std::string(stage) + " on " + shape.name);
            candy::test::GameOptions options;
            options.engine.screen_width = shape.w;
            options.engine.screen_height = shape.h;
            candy::test::GameFixture game(options);
            game.start(stage);  // as the scene places it, before anything has moved
            const Box shown = shown_world(game);
            EXPECT_LE(shown.x1 - shown.x0, 7.5f + 1e-3f) << "the picture is wider than 3:4";
            for (const candy::DrawItem& d : game.engine().draw_list().world) {
                if (is_backdrop(d.object)) continue;
                candy::DrawList one;
                one.world.push_back(d);
                const auto b = candy::world_bounds(one);
                if (!b) continue;
                const bool off_stage = b->min.x >= kFrameHalfWidth || b->max.x <= -kFrameHalfWidth;
                const bool on_picture = b->max.x > shown.x0 && b->min.x < shown.x1;
                EXPECT_FALSE(off_stage && on_picture)
                    << d.object << " (x " << b->min.x << " to " << b->max.x
                    << ") waits where the picture shows it";
            }
        }
    }
}

// On a wide screen a tap where something waits off stage lands on the border: the exit dialog's
// door does not quit, the Next buttons do not skip their stage, home does not end the candy.
TEST(OffStage, ATapOnWhatWaitsThereDoesNothingOnAWideScreen)
{
    struct Case {
        const char* stage;
        Vec2 at;
        const char* what;
    } cases[] = {
        {"mainpage", {7.45f, -2.05f}, "the exit dialog's door"},
        {"mainpage", {8.55f, -2.05f}, "the exit dialog's close"},
        {"kitchenScene", {4.60f, -2.58f}, "the kitchen's Next"},
        {"mouldscene", {8.0f, -2.79f}, "the mould's next"},
        {"decoration", {-8.0f, 2.79f}, "the decoration's home"},
        {"decoration", {8.0f, -2.23f}, "the decoration's next"},
    };
    for (const Shape& shape : {kShapes[3], kShapes[5]}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + shape.name);
            candy::test::GameOptions options;
            options.engine.screen_width = shape.w;
            options.engine.screen_height = shape.h;
            candy::test::GameFixture game(options);
            if (std::string(c.stage) == "mainpage") {
                candy::test::open_main_page(game);
            } else {
                game.start(c.stage);
                game.step();
            }
            const bool decoration = c.stage == std::string("decoration");
            const float abc_x = decoration ? game.find("abc").position().x : 0;
            game.tap(c.at);
            game.run_seconds(4.5f);  // past a Next's click, loading bar and scene switch
            EXPECT_EQ(game.scene(), c.stage);
            EXPECT_FALSE(game.engine().system().quit_requested());
            for (const char* word : {"no", "nthng"}) EXPECT_FALSE(game.log().contains(word));
            if (decoration) {
                EXPECT_EQ(game.find("abc").position().x, abc_x) << "the decoration was finished";
            }
        }
    }
}

// Where each backdrop meets its side pieces (x -+2.81) on a wide screen, no column is paler than
// the art on both sides of it: the clear colour showing through between two smoothed edges, a
// line down the sky.
TEST(Joins, NoPaleSeamWhereTheBackdropMeetsItsSidePieces)
{
    for (const Shape& shape : {kShapes[3], kShapes[5]}) {
        for (const char* stage : {"mainpage", "kitchenScene", "mouldscene", "decoration"}) {
            SCOPED_TRACE(std::string(stage) + " on " + shape.name);
            candy::test::GameOptions options;
            options.engine.screen_width = shape.w;
            options.engine.screen_height = shape.h;
            candy::test::GameFixture game(options);
            game.start(stage);
            game.step();
            SDL_Surface* s = screenshot(game);
            ASSERT_NE(s, nullptr);
            auto lum = [&](int x, int y) {
                const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
                return p[0] + p[1] + p[2];
            };
            const candy::SafeFrame frame = game.engine().input().safe_frame();
            const candy::ScreenView view{.frame = frame};
            for (float edge : {-2.81f, 2.81f}) {
                const int at = static_cast<int>(std::lround(view.world_to_screen({edge, 0}).x));
                int seam_rows = 0;
                for (int y = 0; y < s->h; ++y) {
                    bool pale = false;
                    for (int x = at - 2; x <= at + 1; ++x)
                        pale = pale || lum(x, y) > std::max(lum(x - 3, y), lum(x + 3, y)) + 6;
                    seam_rows += pale;
                }
                EXPECT_LT(seam_rows, s->h / 50) << "a pale seam at x " << edge;
            }
            SDL_FreeSurface(s);
        }
    }
}

// The main page's corner buttons keep their distance from the screen's real top-left corner,
// below a notch, on a tall phone and on a tablet; the game's own things stay in the frame.
TEST(ScreenAnchors, TheCornerButtonsStandAtTheScreensClearCornerAndTakeTheTapThere)
{
    struct Case {
        int w, h;
        candy::SafeInsets insets;
    } cases[] = {{1170, 2532, {141, 0, 102, 0}}, {768, 1024, {}}, {720, 1280, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        candy::test::GameOptions options;
        options.engine.screen_width = c.w;
        options.engine.screen_height = c.h;
        options.engine.safe_insets = c.insets;
        candy::test::GameFixture game(options);
        candy::test::open_main_page(game);
        const candy::Input& in = game.engine().input();
        const candy::ReferenceBox clear = in.clear_area();
        const candy::SafeFrame frame = in.safe_frame();
        auto* parents = game.find("Parents").get<candy::UIImage>();
        ASSERT_NE(parents, nullptr);
        const auto rect = parents->dump_state()["rect"];
        EXPECT_FLOAT_EQ(rect[0].get<float>(), clear.x0 + parents->x);
        EXPECT_FLOAT_EQ(rect[1].get<float>(), clear.y0 + parents->y);
        // Its middle, in screen pixels: above the 9:16 frame on the tall phone, left of it on
        // the tablet, and below the notch.
        const Vec2 middle =
            candy::reference_to_screen({rect[0].get<float>() + rect[2].get<float>() / 2,
                                        rect[1].get<float>() + rect[3].get<float>() / 2},
                                       frame);
        EXPECT_GT(middle.y, static_cast<float>(c.insets.top));
        game.headless().press_screen(middle);
        game.step();
        game.headless().release();
        game.run_frames(2);
        EXPECT_TRUE(candy::grown_up_gate(game.engine())->up());
    }
}

// [SECTION] Every child target on a small phone

// On a 360 x 640 CSS px phone the 9:16 frame is the whole screen: 64 CSS px a world unit, two
// reference pixels a CSS px. A child's finger needs 48 CSS px; a phone's back swipe starts at
// either side, so nothing to tap stands within 16 CSS px of them (32 reference px).
constexpr int kSmallW = 360, kSmallH = 640;
constexpr float kCssPerUnit = 64.0f, kCssPerReference = 0.5f;
constexpr float kFingerCss = 48.0f, kSideMarginCss = 16.0f;
constexpr float kHalfW = 5.0f * 9.0f / 16.0f;
// A picture and the box that takes its tap agree to within this (CSS px at each side): a tap
// on what the child sees lands, and a tap beside it does not (beyond what a finger needs).
constexpr float kArtSlackCss = 6.0f;

using Names = std::vector<std::string>;

Names numbered(const std::string& prefix, int first, int last)
{
    Names out;
    for (int n = first; n <= last; ++n) out.push_back(prefix + std::to_string(n));
    return out;
}
Names operator+(Names a, const Names& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs until the object stands still on the screen (a pulse in place is standing still).
void wait_at_rest(candy::test::GameFixture& game, const std::string& name)
{
    Vec2 last{1e9f, 1e9f};
    int still = 0;
    bool done = game.run_until(
        [&] {
            candy::GameObject* o = game.find_or_null(name);
            if (!o) return false;
            Vec2 p{o->position().x, o->position().y};
            still =
                std::abs(p.x - last.x) < 1e-5f && std::abs(p.y - last.y) < 1e-5f ? still + 1 : 0;
            last = p;
            return still >= 6 && std::abs(p.x) < kHalfW;
        },
        20.0f);
    ASSERT_TRUE(done) << name << " never came to rest on the screen";
}

// Drags a kitchen item so that its origin lands on `drop`, in the pan.
void drag_onto(candy::test::GameFixture& game, const std::string& name, Vec2 drop)
{
    game.drag(game.touch_point(name), game.finger_for(name, drop));
}

void tap_object(candy::test::GameFixture& game, const std::string& name, float then = 1.5f)
{
    game.tap(game.touch_point(name));
    game.run_seconds(then);
}

// What the child can tap in one state of a stage, and how to get there from the row before.
struct TargetsAt {
    const char* state;
    std::function<void(candy::test::GameFixture&)> reach;
    Names world;        // objects whose box colliders take the tap
    Names screen = {};  // UI buttons, rectangles of reference pixels
};

struct StageTargets {
    const char* scene;
    std::vector<TargetsAt> rows;
};

std::vector<StageTargets> stage_targets()
{
    using candy::test::GameFixture;
    const Names mould_buttons = {"b_fruit", "b_stick", "b_candy", "button"};
    const Names decoration_buttons = {"abc", "funny", "colors"};
    return {
        {"mainpage",
         {{"the main page",
           [](GameFixture&) {},
           {"Play", "Rate", "More", "Privacy"},
           {"Parents", "rewarded", "Jar"}},
          {"the exit dialog",
           [](GameFixture& g) {
               g.back_key();
               g.run_seconds(1.5f);
           },
           {"exit_rate", "exit_quit", "exit_close", "exit_more"}}}},
        {"kitchenScene",
         {{"the spoon in the sugar", [](GameFixture& g) { wait_at_rest(g, "spoon"); }, {"spoon"}},
          {"the milk waiting",
           [](GameFixture& g) {
               drag_onto(g, "spoon", {0.0f, 0.5f});
               wait_at_rest(g, "milk");
           },
           {"milk"}},
          {"the water waiting",
           [](GameFixture& g) {
               g.run_seconds(0.3f);
               drag_onto(g, "milk", {-0.5f, 1.0f});
               wait_at_rest(g, "water");
           },
           {"water"}},
          {"the juice waiting",
           [](GameFixture& g) {
               g.run_seconds(0.3f);
               drag_onto(g, "water", {0.0f, 1.0f});
               wait_at_rest(g, "juice");
           },
           {"juice"}},
          {"the oven knob",
           [](GameFixture& g) {
               g.run_seconds(0.3f);
               drag_onto(g, "juice", {0.0f, 1.0f});
               g.run_until([&] { return g.find("of").get<SpriteButton>()->enabled(); }, 10.0f);
           },
           {"of"}},
          {"Next",
           [](GameFixture& g) {
               tap_object(g, "of", 0.5f);
               wait_at_rest(g, "Next");
           },
           {"Next"}}}},
        {"mouldscene",
         {{"the panel buttons and the press", [](GameFixture&) {}, mould_buttons},
          {"the flavours", [](GameFixture& g) { tap_object(g, "b_fruit"); },
           numbered("f_", 1, 6) + mould_buttons},
          {"the sticks",
           [](GameFixture& g) {
               tap_object(g, "f_1");
               tap_object(g, "b_stick");
           },
           numbered("s_", 1, 6) + mould_buttons},
          {"the candy shapes",
           [](GameFixture& g) {
               tap_object(g, "s_1");
               tap_object(g, "b_candy");
           },
           numbered("c_", 1, 8) + mould_buttons},
          {"Next",
           [](GameFixture& g) {
               tap_object(g, "c_1");
               tap_object(g, "button", 0.5f);
               wait_at_rest(g, "next");
           },
           Names{"next"} + mould_buttons}}},
        {"decoration",
         {{"the panel buttons", [](GameFixture&) {}, decoration_buttons},
          {"the letters", [](GameFixture& g) { tap_object(g, "abc"); },
           numbered("ba_", 1, 26) + decoration_buttons},
          {"a letter chosen", [](GameFixture& g) { tap_object(g, "ba_1"); },
           Names{"a1"} + decoration_buttons},
          {"the fun shapes", [](GameFixture& g) { tap_object(g, "funny"); },
           numbered("bf", 1, 12) + decoration_buttons},
          {"the colours",
           [](GameFixture& g) {
               tap_object(g, "bf1");
               tap_object(g, "colors");
           },
           numbered("bcg", 1, 8) + decoration_buttons},
          {"Next offered",
           [](GameFixture& g) {
               tap_object(g, "bcg1");
               wait_at_rest(g, "next");
           },
           Names{"next", "a1", "fe_1", "co_1"} + decoration_buttons},
          {"the letters again, beside Next", [](GameFixture& g) { tap_object(g, "abc"); },
           numbered("ba_", 1, 26) + decoration_buttons + Names{"next"}},
          {"home, once eaten",
           [](GameFixture& g) {
               tap_object(g, "ba_2");
               tap_object(g, "next");
               for (Vec2 bite :
                    {Vec2{0.2f, 1.2f}, Vec2{1.0f, 2.0f}, Vec2{0.5f, 2.6f}, Vec2{1.4f, 1.4f}}) {
                   g.tap(bite);
                   g.run_seconds(0.2f);
               }
               wait_at_rest(g, "home");
           },
           {"home"}}}},
    };
}

// A box in world units, corner to corner, grown to take in others.
struct Extent {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    bool empty() const { return x1 < x0; }
    void add(float ax0, float ay0, float ax1, float ay1)
    {
        x0 = std::min(x0, ax0), y0 = std::min(y0, ay0);
        x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
    }
};

// What of a sprite the child sees: the box of its opaque pixels, in the sprite's own world
// units from its middle (y up). Its canvas may be wider than what is drawn on it.
Extent seen_part(const std::string& collection, const std::string& sprite)
{
    static std::map<std::string, Extent> known;
    const std::string key = collection + "/" + sprite;
    if (auto it = known.find(key); it != known.end()) return it->second;
    Extent e;
    const fs::path file = fs::path(CANDY_ASSETS_DIR) / "art" / collection / (sprite + ".svg");
    if (SDL_Surface* loaded = IMG_Load(file.string().c_str())) {
        if (SDL_Surface* px = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0)) {
            const float hw = px->w / 2.0f, hh = px->h / 2.0f;
            for (int y = 0; y < px->h; ++y)
                for (int x = 0; x < px->w; ++x)
                    if (static_cast<const Uint8*>(px->pixels)[y * px->pitch + x * 4 + 3] > 24)
                        e.add((x - hw) / 100, (hh - y - 1) / 100, (x + 1 - hw) / 100,
                              (hh - y) / 100);
            SDL_FreeSurface(px);
        }
        SDL_FreeSurface(loaded);
    }
    EXPECT_FALSE(e.empty()) << "nothing drawn in " << file;
    return known[key] = e;
}

// The world box of an object's picture, as it is drawn now.
Extent art_of(const candy::DrawList& list, const std::string& path)
{
    Extent e;
    for (const candy::DrawItem& d : list.world) {
        if (d.object != path || d.kind != candy::DrawKind::Sprite) continue;
        const Extent part = seen_part(d.collection, d.sprite);
        if (part.empty()) continue;
        for (float x : {part.x0, part.x1})
            for (float y : {part.y0, part.y1}) {
                candy::Vec3 p = d.transform.apply({x, y, 0});
                e.add(p.x, p.y, p.x, p.y);
            }
    }
    return e;
}

// What one target did while the state was watched: the room it took over a pulse (its widest
// reach), its smallest size, and the same for its picture.
struct Watched {
    Extent box, art;
    float min_w = std::numeric_limits<float>::max(), min_h = min_w;
    Extent last;  // its box at the last look, beside the others'
};

void PrintTo(const StageTargets& stage, std::ostream* out)
{
    *out << stage.scene;
}

class SmallPhone : public ::testing::TestWithParam<StageTargets> {};

TEST_P(SmallPhone, EveryChildTargetIsBigEnoughClearOfTheSidesAndAsBigAsItsPicture)
{
    const StageTargets& stage = GetParam();
    candy::test::GameOptions options;
    options.engine.screen_width = kSmallW;
    options.engine.screen_height = kSmallH;
    candy::test::GameFixture game(options);
    if (std::string(stage.scene) == "mainpage") {
        candy::test::open_main_page(game);
    } else {
        GameManager& gm = GameManager::instance();
        gm.candy_shape = 3, gm.flavour = 2, gm.stick = 5;
        game.start(stage.scene);
        game.run_seconds(1.2f);  // panels and grids shut, the first items in
    }
    const float edge = kSideMarginCss / kCssPerUnit;
    const float slack = kArtSlackCss / kCssPerUnit;
    auto css = [](float units) { return units * kCssPerUnit; };

    for (const TargetsAt& row : stage.rows) {
        SCOPED_TRACE(std::string(stage.scene) + ", " + row.state);
        row.reach(game);
        if (HasFatalFailure()) return;
        ASSERT_EQ(game.scene(), stage.scene);

        // Watched over a whole pulse (1 s each way), four frames apart.
        std::map<std::string, Watched> seen;
        std::map<std::string, candy::ReferenceBox> screen;
        for (int frame = 0; frame <= 132; frame += 4) {
            const candy::DrawList& list = game.engine().draw_list();
            for (const std::string& name : row.world) {
                candy::GameObject* o = game.find_or_null(name);
                auto* box = o ? o->get<candy::BoxCollider>() : nullptr;
                ASSERT_NE(box, nullptr) << name << " is not there to tap";
                auto [lo, hi] = box->world_bounds();
                Watched& w = seen[name];
                w.box.add(lo.x, lo.y, hi.x, hi.y);
                w.last = {};
                w.last.add(lo.x, lo.y, hi.x, hi.y);
                w.min_w = std::min(w.min_w, hi.x - lo.x);
                w.min_h = std::min(w.min_h, hi.y - lo.y);
                Extent art = art_of(list, o->path());
                if (!art.empty()) w.art.add(art.x0, art.y0, art.x1, art.y1);
            }
            for (const std::string& name : row.screen)
                for (const candy::DrawItem& d : list.ui)
                    if (d.object == name) screen[name] = {d.x, d.y, d.x + d.w, d.y + d.h};
            game.run_frames(4);
        }

        for (const std::string& name : row.world) {
            const Watched& w = seen[name];
            EXPECT_GE(css(w.min_w), kFingerCss) << name << " is " << css(w.min_w) << " CSS px wide";
            EXPECT_GE(css(w.min_h), kFingerCss) << name << " is " << css(w.min_h) << " CSS px high";
            for (const auto& [what, e] :
                 {std::pair{"its box", w.box}, std::pair{"its picture", w.art}}) {
                if (e.empty()) continue;
                EXPECT_GE(e.x0, -kHalfW + edge)
                    << name << ": " << what << " reaches " << css(e.x0 + kHalfW)
                    << " CSS px from the left side";
                EXPECT_LE(e.x1, kHalfW - edge)
                    << name << ": " << what << " reaches " << css(kHalfW - e.x1)
                    << " CSS px from the right side";
            }
            if (w.art.empty()) {
                ADD_FAILURE() << name << " takes a tap where nothing is drawn";
                continue;
            }
            // Across and down: the box covers the picture, and is no bigger than the picture
            // or a finger, whichever is more.
            auto agree = [&](float art0, float art1, float box0, float box1) {
                float finger = kFingerCss / kCssPerUnit;
                return box0 <= art0 + slack && box1 >= art1 - slack &&
                       box1 - box0 <= std::max(art1 - art0, finger) + 2 * slack;
            };
            EXPECT_TRUE(agree(w.art.x0, w.art.x1, w.box.x0, w.box.x1) &&
                        agree(w.art.y0, w.art.y1, w.box.y0, w.box.y1))
                << name << ": the picture (" << css(w.art.x0 + kHalfW) << ".."
                << css(w.art.x1 + kHalfW) << ", " << css(5 - w.art.y1) << ".." << css(5 - w.art.y0)
                << " CSS px) and the box that takes the tap (" << css(w.box.x0 + kHalfW) << ".."
                << css(w.box.x1 + kHalfW) << ", " << css(5 - w.box.y1) << ".." << css(5 - w.box.y0)
                << ") differ";
        }
        // Two targets side by side never share a place: a tap meant for one could take the other.
        for (std::size_t i = 0; i < row.world.size(); ++i)
            for (std::size_t j = i + 1; j < row.world.size(); ++j) {
                const Extent& a = seen[row.world[i]].last;
                const Extent& b = seen[row.world[j]].last;
                bool overlap = a.x1 > b.x0 + 1e-4f && b.x1 > a.x0 + 1e-4f && a.y1 > b.y0 + 1e-4f &&
                               b.y1 > a.y0 + 1e-4f;
                EXPECT_FALSE(overlap) << row.world[i] << " and " << row.world[j] << " overlap";
            }

        const candy::ReferenceBox clear = game.engine().input().clear_area();
        const float ref_edge = kSideMarginCss / kCssPerReference;
        for (const std::string& name : row.screen) {
            ASSERT_TRUE(screen.count(name)) << name << " is not drawn";
            const candy::ReferenceBox& r = screen[name];
            EXPECT_GE((r.x1 - r.x0) * kCssPerReference, kFingerCss) << name;
            EXPECT_GE((r.y1 - r.y0) * kCssPerReference, kFingerCss) << name;
            EXPECT_GE(r.x0, clear.x0 + ref_edge) << name << " stands too near the left side";
            EXPECT_LE(r.x1, clear.x1 - ref_edge) << name << " stands too near the right side";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStage, SmallPhone, ::testing::ValuesIn(stage_targets()),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
