// Every stage on three shapes of screen: a 9:16 phone, a tall 19.5:9 phone and a 4:3 tablet.
// What a family would see: no flat bars beside the game (the backdrop goes on past the 9:16
// frame), nothing to tap under the banner, nothing to tap cut by the frame's edge, and every
// tap target at least 48 CSS px (the 48 dp a child's finger needs) on a 390 x 844 phone.
#include "platform/engine/gate.hpp"
#include "platform/input/input.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/render.hpp"
#include "support/game.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using candy::Vec2;
namespace fs = std::filesystem;

struct Shape {
    int w, h;
    const char* name;
};
constexpr Shape kShapes[] = {{720, 1280, "9:16"}, {390, 844, "19.5:9"}, {768, 1024, "4:3"}};
const char* const kStages[] = {"kitchenScene", "mouldscene", "decoration"};

// The 9:16 frame in world units, with a hair of slack for rounding.
constexpr float kFrameHalfWidth = 5.0f * 9.0f / 16.0f + 1e-3f;
constexpr float kFrameHalfHeight = 5.0f + 1e-3f;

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

class ScreenShapes : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ScreenShapes, NoBarsNothingUnderTheBannerNothingCutAndBigEnoughTargets)
{
    const Shape shape = kShapes[std::get<0>(GetParam())];
    const std::string stage = kStages[std::get<1>(GetParam())];
    SCOPED_TRACE(stage + " on " + shape.name);
    candy::test::GameOptions options;
    options.screen_width = shape.w;
    options.screen_height = shape.h;
    options.ads = {{"primary", {{"banner", {{"latency", 0.1}, {"fill", true}}}}}};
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
    const candy::SafeFrame frame = candy::safe_frame(shape.w, shape.h);
    for (const auto& [path, b] : targets) {
        bool on_screen =
            b.x1 > visible.x0 && b.x0 < visible.x1 && b.y1 > visible.y0 && b.y0 < visible.y1;
        if (!on_screen) continue;
        EXPECT_TRUE(b.x0 >= -kFrameHalfWidth && b.x1 <= kFrameHalfWidth &&
                    b.y0 >= -kFrameHalfHeight && b.y1 <= kFrameHalfHeight)
            << path << " is cut by the frame's edge";
        if (shape.w == 390) {
            float px_per_unit = frame.h / 10.0f;  // CSS px on this phone
            EXPECT_GE((b.x1 - b.x0) * px_per_unit, 48.0f) << path;
            EXPECT_GE((b.y1 - b.y0) * px_per_unit, 48.0f) << path;
        }
        // The banner, reference pixels -> world units of the frame.
        for (const auto& banner : dump["ads"]["banners"]) {
            const auto& r = banner["rect"];
            float x0 = r[0].get<float>() / 128.0f - 2.8125f;
            float x1 = x0 + r[2].get<float>() / 128.0f;
            float y1 = 5.0f - r[1].get<float>() / 128.0f;
            float y0 = y1 - r[3].get<float>() / 128.0f;
            bool under = b.x1 > x0 && b.x0 < x1 && b.y1 > y0 && b.y0 < y1;
            EXPECT_FALSE(under) << path << " lies under the banner";
        }
    }
    ASSERT_TRUE(dump["ads"]["banner_shown"].get<bool>());

    // No bars: outside the frame the backdrop goes on, so it holds more than a flat colour.
    fs::path file = game.scratch_dir() / "shape.png";
    std::string error;
    ASSERT_TRUE(game.headless().write_screenshot(file, error)) << error;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    if (frame.y > 0) {
        EXPECT_GT(colours_in(s, 0, 0, s->w, frame.y), 8) << "above the frame";
        EXPECT_GT(colours_in(s, 0, frame.y + frame.h, s->w, s->h), 8) << "below the frame";
    }
    if (frame.x > 0) {
        EXPECT_GT(colours_in(s, 0, 0, frame.x, s->h), 8) << "left of the frame";
        EXPECT_GT(colours_in(s, frame.x + frame.w, 0, s->w, s->h), 8) << "right of the frame";
    }
    SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ScreenShapes,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 3)));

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
        options.screen_width = c.w;
        options.screen_height = c.h;
        options.safe_insets = c.insets;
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
        const float k = static_cast<float>(frame.w) / candy::kReferenceWidth;
        Vec2 middle{frame.x + (rect[0].get<float>() + rect[2].get<float>() / 2) * k,
                    frame.y + (rect[1].get<float>() + rect[3].get<float>() / 2) * k};
        EXPECT_GT(middle.y, static_cast<float>(c.insets.top));
        game.headless().press_screen(middle);
        game.step();
        game.headless().release();
        game.run_frames(2);
        EXPECT_TRUE(game.engine().gate()->up());
    }
}

}  // namespace
