// The whole game as a player plays it: splash, main page, kitchen, mould, decoration, eating
// and home again, through the real scene files, with taps and drags only. What is read back
// is what the player would see: the scene, sprites, positions, sounds.
#include "core/game_manager.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/input/input.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/renderers.hpp"
#include "platform/tween/tween.hpp"
#include "support/game.hpp"
#include "support/picture.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

using candy::GameObject;
using candy::Vec2;
using candy::Vec3;

class WholeGame : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        candy::test::GameOptions options;
        bool ads_fill = GetParam();
        if (ads_fill)
            options.ads =
                candy::ads::ad_config({{"primary",
                                        {{"banner", {{"latency", 0.5}, {"fill", true}}},
                                         {"interstitial", {{"latency", 0.5}, {"fill", true}}}}},
                                       {"close_button", 0.5},
                                       {"close_after", 0.5}});
        else
            options.ads = candy::ads::ad_config({{"reachable", false}});
        game = std::make_unique<candy::test::GameFixture>(options);
    }

    GameObject& find(const std::string& name) { return game->find(name); }
    // Where a finger takes it, as the scene places it now.
    Vec2 at(const std::string& name) { return game->touch_point(name); }
    const std::string& sprite(const std::string& name)
    {
        return find(name).require<candy::SpriteRenderer>().sprite();
    }
    candy::Component* component(const std::string& object, const std::string& type)
    {
        GameObject* o = game->find_or_null(object);
        if (!o) return nullptr;
        for (const auto& c : o->components())
            if (!c->removed() && c->type().name == type) return c.get();
        return nullptr;
    }
    bool button_on(const std::string& name)
    {
        candy::Component* b = component(name, "SpriteButton");
        return b && b->enabled();
    }
    bool draggable(const std::string& name)
    {
        return component(name, "Drag") && find(name).require<candy::BoxCollider>().enabled();
    }

    // A full-screen ad swallows taps until it closes; a player waits for it to go.
    void wait_for_ads()
    {
        auto* sim = candy::ads::Simulation::of(game->engine());
        ASSERT_NE(sim, nullptr) << "the game has its ad simulation";
        ASSERT_TRUE(game->run_until([&] { return !sim->showing(); }, 10.0f))
            << "an ad stayed on screen";
    }
    // Before every touch of the playthrough: whatever can be tapped or dragged and stands still
    // lies wholly inside the 9:16 frame and clear of the banner (reference pixels -> world).
    void nothing_cut_or_under_the_banner()
    {
        // The 9:16 frame in world units, with a hair of slack for rounding.
        const Vec2 corner = candy::kReferenceView.screen_to_world({0, 0});
        const float half_w = -corner.x + 1e-3f, half_h = corner.y + 1e-3f;
        const nlohmann::json banners = game->engine().dump()["ads"]["banners"];
        auto& tweens = game->world().services().get<candy::Tweens>();
        game->world().for_each_component<candy::BoxCollider>([&](candy::BoxCollider& c) {
            GameObject& o = c.object();
            if (!c.enabled() || !o.active_in_hierarchy()) return;
            if (auto* r = o.get<candy::SpriteRenderer>(); r && !r->enabled()) return;
            if (tweens.running(o, candy::TweenKind::Move)) return;
            auto [lo, hi] = c.world_bounds();
            if (hi.x - lo.x < 1e-4f || hi.y - lo.y < 1e-4f) return;
            if (hi.x < -half_w - 1 || lo.x > half_w + 1) return;  // waiting off stage
            EXPECT_TRUE(lo.x >= -half_w && hi.x <= half_w && lo.y >= -half_h && hi.y <= half_h)
                << o.path() << " is cut by the frame's edge in " << game->scene();
            for (const auto& b : banners) {
                const auto& r = b["rect"];
                // Reference pixels -> world units of the frame.
                const Vec2 top_left =
                    candy::kReferenceView.screen_to_world({r[0].get<float>(), r[1].get<float>()});
                const Vec2 bottom_right = candy::kReferenceView.screen_to_world(
                    {r[0].get<float>() + r[2].get<float>(), r[1].get<float>() + r[3].get<float>()});
                const float x0 = top_left.x, x1 = bottom_right.x;
                const float y0 = bottom_right.y, y1 = top_left.y;
                EXPECT_FALSE(hi.x > x0 && lo.x < x1 && hi.y > y0 && lo.y < y1)
                    << o.path() << " lies under the banner in " << game->scene();
            }
        });
    }
    void tap(Vec2 where, float then = 0.45f)
    {
        wait_for_ads();
        nothing_cut_or_under_the_banner();
        game->tap(where);
        game->run_seconds(then);
    }
    // Picks the item up where a finger takes it and carries it until its origin (what the drop
    // areas test) stands at `to`.
    void carry(const std::string& name, Vec2 to)
    {
        wait_for_ads();
        nothing_cut_or_under_the_banner();
        const Vec2 from = at(name);
        to = game->finger_for(name, to);
        game->press(from);
        game->step();
        game->move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        game->step();
        game->move(to);
        game->step();
        game->release();
        game->step();
    }
    void until(const std::function<bool()>& done, float seconds, const char* what)
    {
        ASSERT_TRUE(game->run_until(done, seconds)) << what;
    }
    void reach(const char* scene, float seconds)
    {
        ASSERT_TRUE(game->run_until_scene(scene, seconds)) << "never reached " << scene;
    }

    // One picture, 512 pixels square, whose pixels show the candy's flavour and a placed
    // decoration as the screen showed them.
    void check_kept_candy(const std::filesystem::path& screen)
    {
        auto kept = game->engine().album().pictures();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].file.parent_path(), game->data_dir() / "candies");
        EXPECT_EQ(game->engine().dump()["shelf"]["pictures"],
                  nlohmann::json::array({kept[0].name}));
        if (!game->engine().can_paint_pictures() || screen.empty()) return;
        auto picture = candy::test::read_picture(kept[0].file);
        auto shot = candy::test::read_picture(screen);
        ASSERT_TRUE(picture && shot);
        ASSERT_EQ(picture->width, 512);
        ASSERT_EQ(picture->height, 512);
        auto [centre, half] = game->engine().last_picture_view();
        auto in_picture = [&](Vec2 w) {
            return std::pair<int, int>{static_cast<int>((w.x - centre.x) / half * 256 + 256),
                                       static_cast<int>(256 - (w.y - centre.y) / half * 256)};
        };
        auto on_screen = [&](Vec2 w) {
            Vec2 s = game->headless().world_to_screen(w);
            return std::pair<int, int>{static_cast<int>(s.x), static_cast<int>(s.y)};
        };
        // Averages over a few pixels, so that edges drawn at two sizes compare alike.
        auto mean = [](const candy::test::Pixels& p, std::pair<int, int> at) {
            std::array<int, 3> sum{};
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    for (int c = 0; c < 3; ++c) sum[c] += p.at(at.first + dx, at.second + dy)[c];
            for (int& v : sum) v /= 25;
            return sum;
        };
        // The candy's flavour (left of its swirl), the colour decoration placed on it, and the
        // background beside the candy.
        for (Vec2 w :
             {Vec2{-0.35f, 1.62f}, Vec2{1.3f, 2.05f}, Vec2{centre.x + half * 0.92f, centre.y}}) {
            auto a = mean(*picture, in_picture(w));
            auto b = mean(*shot, on_screen(w));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[c], b[c], 24) << "channel " << c << " at " << w.x << ", " << w.y;
        }
    }

    std::unique_ptr<candy::test::GameFixture> game;
};

TEST_P(WholeGame, FromTheSplashThroughEveryStageAndHomeAgain)
{
    game->start("splash");
    reach("mainpage", 6.0f);

    // Main page: Play slides up and pulses.
    game->run_seconds(1.2f);
    tap({0.04f, 0.29f});
    reach("kitchenScene", 8.0f);

    // Kitchen: spoon, milk, water, juice into the pan, then the oven and Next.
    until([&] { return draggable("spoon"); }, 3.0f, "spoon usable");
    carry("spoon", {0.0f, 0.5f});
    until([&] { return draggable("milk"); }, 8.0f, "milk usable");
    carry("milk", {-0.5f, 1.0f});
    until([&] { return draggable("water"); }, 9.0f, "water usable");
    carry("water", {0.0f, 1.0f});
    until([&] { return draggable("juice"); }, 9.0f, "juice usable");
    carry("juice", {0.0f, 1.0f});
    until([&] { return button_on("of"); }, 8.0f, "oven button on");
    tap(at("of"));
    until([&] { return GameManager::instance().clock_stopped; }, 12.0f, "cooking done");
    game->run_seconds(1.1f);
    tap(at("Next"));
    reach("mouldscene", 8.0f);

    // Mould: flavour 2, stick 5, shape 3, then the press and Next.
    wait_for_ads();
    game->run_seconds(1.2f);
    tap(at("b_fruit"), 1.0f);
    tap(at("f_2"), 0.6f);
    tap(at("b_stick"), 1.0f);
    tap(at("s_5"), 0.6f);
    tap(at("b_candy"), 1.0f);
    tap(at("c_3"), 0.6f);
    tap(at("button"), 7.6f);
    tap(at("next"));
    reach("decoration", 8.0f);

    // Decoration: the candy and stick from the mould.
    EXPECT_EQ(sprite("fillcandy"), "c3_2");
    EXPECT_EQ(sprite("stick"), "s5");
    wait_for_ads();
    game->run_seconds(1.2f);
    struct Pick {
        const char *panel, *tile;
        Vec2 onto;
        const char* name;
    } picks[] = {{"abc", "ba_1", {0.3f, 2.6f}, "a1"},
                 {"funny", "bf2", {0.5f, 1.2f}, "fe_2"},
                 {"colors", "bcg3", {1.3f, 2.2f}, "co_3"}};
    for (const Pick& p : picks) {
        tap(at(p.panel), 1.2f);
        tap(at(p.tile), 1.0f);
        EXPECT_TRUE(find(p.name).require<candy::SpriteRenderer>().enabled()) << p.name;
        Vec3 shown_at = find(p.name).position();  // by the candy, where the finger finds it
        game->drag({shown_at.x, shown_at.y}, p.onto);
        Vec3 placed = find(p.name).position();
        EXPECT_NEAR(placed.x, p.onto.x, 2e-3f) << p.name;
        EXPECT_NEAR(placed.y, p.onto.y, 2e-3f) << p.name;
    }
    game->run_seconds(1.1f);
    EXPECT_NEAR(find("next").position().x, 2.39f, 1e-3f) << "next slid in";
    // The frame Next is tapped in, as the screen shows it: the picture kept is drawn from it.
    std::string error;
    std::filesystem::path screen = game->scratch_dir() / "screen.png";
    bool has_screen = game->headless().write_screenshot(screen, error);
    EXPECT_TRUE(game->engine().album().pictures().empty());
    tap(at("next"), 1.2f);
    check_kept_candy(has_screen ? screen : std::filesystem::path{});

    // Four bites, then home slides in and leads back to the main page.
    for (Vec2 b : {Vec2{0.4f, 2.4f}, Vec2{1.4f, 1.8f}, Vec2{0.2f, 1.2f}, Vec2{1.0f, 3.0f}})
        tap(b, 0.15f);
    EXPECT_EQ(game->log().count("mask"), 4u);
    int marks = 0;
    game->world().for_each_component<candy::SpriteMask>([&](candy::SpriteMask&) { ++marks; });
    EXPECT_EQ(marks, 1 + 4) << "the bite template and four bites";
    game->run_seconds(1.2f);
    EXPECT_NEAR(find("home").position().x, -2.17f, 1e-3f);
    EXPECT_NEAR(find("home").position().y, 2.79f, 1e-3f);
    tap(at("home"));
    reach("mainpage", 3.0f);

    // Neither a filled ad nor a missing network stands in the way; only the filled run shows.
    int shown = candy::ads::Simulation::of(game->engine())
                    ->shown_count(candy::ads::AdKind::PrimaryInterstitial);
    if (GetParam())
        EXPECT_GE(shown, 1);
    else
        EXPECT_EQ(shown, 0);
}

INSTANTIATE_TEST_SUITE_P(Ads, WholeGame, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AdsFill" : "Offline"; });

}  // namespace
