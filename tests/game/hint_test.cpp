// The helping hand in the real stages: shown at once at a stage's first step, gone on the next
// touch, back after the idle time, kept off a full-screen ad, and pointing at what each stage
// controller says comes next.
#include "core/hint.hpp"
#include "core/game_manager.hpp"
#include "core/panels.hpp"
#include "core/sprite_button.hpp"
#include "kitchen/kitchen_drag.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/input/input.hpp"
#include "platform/render/renderers.hpp"
#include "platform/runtime/time.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using candy::Vec2;

class HintInStages : public ::testing::Test {
protected:
    void start(const std::string& scene, nlohmann::json ads = nlohmann::json::object())
    {
        candy::test::GameOptions options;
        options.ads = candy::ads::ad_config(ads);
        game = std::make_unique<candy::test::GameFixture>(options);
        game->start(scene);
        game->step();
    }
    nlohmann::json hint() { return game->find("hint").require<Hint>().dump_state(); }
    bool showing() { return hint()["showing"].get<bool>(); }
    bool drawn() { return game->find("hint").require<candy::SpriteRenderer>().enabled(); }
    Vec2 from() { return {hint()["from"][0].get<float>(), hint()["from"][1].get<float>()}; }
    Vec2 to() { return {hint()["to"][0].get<float>(), hint()["to"][1].get<float>()}; }
    Vec2 at(const char* name)
    {
        candy::Vec3 p = game->find(name).position();
        return {p.x, p.y};
    }
    // Waits (without touching) until the hand shows; false if it never does.
    bool shows_within(float seconds)
    {
        return game->run_until([&] { return showing(); }, seconds);
    }

    std::unique_ptr<candy::test::GameFixture> game;
};

void expect_near(Vec2 a, Vec2 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 0.02f) << what;
    EXPECT_NEAR(a.y, b.y, 0.02f) << what;
}

TEST_F(HintInStages, KitchenShowsTheFirstDragAtOnceHidesOnTouchAndReturnsAfterTheIdleTime)
{
    start("kitchenScene");
    // The sugar slides in first: nothing to do yet, nothing shown.
    EXPECT_FALSE(showing());
    EXPECT_FALSE(hint().contains("next"));
    // The spoon becomes usable about 1.2 s in; the hand shows it with no idle wait.
    ASSERT_TRUE(shows_within(2.0f));
    EXPECT_LT(game->engine().world().time(), 2.0f);
    EXPECT_TRUE(drawn());
    EXPECT_EQ(hint()["kind"], "drag");
    expect_near(from(), at("spoon"), "from the spoon");
    expect_near(to(), *pan_drop_point("spoon"), "to the pan");

    // A touch anywhere (here on the empty cabinet) hides it at once.
    game->press({-1.0f, -4.0f});
    game->step();
    EXPECT_FALSE(showing());
    EXPECT_FALSE(drawn());
    game->release();
    game->step();
    // Hidden, it still says the step it would show (the browser test plays by it).
    EXPECT_EQ(hint()["next"]["kind"], "drag");
    expect_near({hint()["next"]["from"][0].get<float>(), hint()["next"]["from"][1].get<float>()},
                at("spoon"), "the step it would show, from the spoon");
    // Not before four seconds without a touch, then again.
    game->run_seconds(3.8f);
    EXPECT_FALSE(showing());
    ASSERT_TRUE(shows_within(0.5f));
    EXPECT_EQ(hint()["kind"], "drag");
}

// The hand does not ask the stage for its step while the idle time is more than a frame away,
// yet even at the longest frames a run gives, it shows on the first frame the time is up: the
// frame before it has asked whether the target stands still.
TEST_F(HintInStages, ReturnsOnTheFrameTheIdleTimeIsUpEvenAtTheLongestFrames)
{
    start("kitchenScene");
    ASSERT_TRUE(shows_within(2.0f));
    game->press({-1.0f, -4.0f});
    game->step();
    game->release();
    game->step();
    // The idle clock after the release frame and three of the longest frames: the idle time.
    const float after_release = hint()["idle"].get<float>();
    float idle_time = after_release;
    for (int i = 0; i < 3; ++i) idle_time += candy::kLongestFrame;
    game->find("hint").require<Hint>().idle_seconds = idle_time;
    for (int i = 0; i < 2; ++i) {
        game->engine().frame(candy::kLongestFrame);
        EXPECT_FALSE(showing()) << "frame " << i;
    }
    game->engine().frame(candy::kLongestFrame);
    EXPECT_EQ(hint()["idle"].get<float>(), idle_time);
    EXPECT_TRUE(showing());
    EXPECT_EQ(hint()["kind"], "drag");
}

TEST_F(HintInStages, NeverOverAFullScreenAd)
{
    start("kitchenScene", {{"primary", {{"interstitial", {{"latency", 0.1}, {"fill", true}}}}},
                           {"close_button", 0.5},
                           {"close_after", 60}});
    auto* sim = candy::ads::Simulation::of(game->engine());
    ASSERT_NE(sim, nullptr);
    game->run_seconds(0.5f);
    game->find("Candyobject").send("nextbutton");  // the stage's own way to an interstitial
    ASSERT_TRUE(game->run_until([&] { return sim->showing().has_value(); }, 3.0f));
    game->run_seconds(2.0f);
    EXPECT_FALSE(showing()) << "the spoon waits, but the ad covers the game";
}

TEST_F(HintInStages, AfterAnAdTheHandWaitsUntilATapIsTakenAndWhereItPointsATapIsTaken)
{
    // Next in the mould: the interstitial comes up and stays over the decoration's start.
    start("mouldscene", {{"primary", {{"interstitial", {{"latency", 0.1}, {"fill", true}}}}},
                         {"close_button", 0.5},
                         {"close_after", nullptr}});
    auto* sim = candy::ads::Simulation::of(game->engine());
    ASSERT_NE(sim, nullptr);
    game->run_seconds(0.5f);
    game->find("Mouldobject").send("nextbutton");
    ASSERT_TRUE(game->run_until([&] { return sim->showing().has_value(); }, 2.0f));
    ASSERT_TRUE(game->run_until_scene("decoration", 6.0f));
    game->run_seconds(1.0f);
    EXPECT_FALSE(showing());
    float idle = hint()["idle"].get<float>();
    game->run_seconds(2.0f);
    EXPECT_EQ(hint()["idle"].get<float>(), idle) << "the idle clock stands still under the ad";

    ASSERT_TRUE(sim->close_shown());
    double closed = game->engine().world().time();
    ASSERT_TRUE(shows_within(1.0f));
    EXPECT_GE(game->engine().world().time() - closed, candy::ModalInput::kQuietAfterClose - 0.02);
    // A child who taps where the hand points, the moment it shows, opens the letters.
    expect_near(from(), at("abc"), "the letters' panel button");
    game->tap(from());
    game->run_seconds(1.2f);
    EXPECT_EQ(game->find("ab_grid").local_scale().x, 1.0f);
}

TEST_F(HintInStages, TheIdleClockStandsStillUnderTheGateAndTheShelf)
{
    struct Case {
        const char* what;
        std::function<bool(candy::Engine&)> open;  // false: not in this build
        std::function<void(candy::Engine&)> close;
    };
    const Case cases[] = {
        {"the gate",
         [](candy::Engine& e) {
             candy::GrownUpGate* gate = candy::grown_up_gate(e);
             if (gate) gate->ask("a test", "", nullptr, e.input().state());
             return gate != nullptr;
         },
         [](candy::Engine& e) { candy::grown_up_gate(e)->close(); }},
        {"the shelf",
         [](candy::Engine& e) {
             candy::picture_shelf(e).open();
             return true;
         },
         [](candy::Engine& e) { candy::picture_shelf(e).close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("kitchenScene");
        ASSERT_TRUE(shows_within(2.0f));
        game->tap({-1.0f, -4.0f});  // on the empty cabinet: the clock starts again
        game->run_seconds(1.0f);
        if (!c.open(game->engine())) continue;
        game->step();
        float idle = hint()["idle"].get<float>();
        game->run_seconds(5.0f);
        EXPECT_FALSE(showing());
        EXPECT_EQ(hint()["idle"].get<float>(), idle);
        c.close(game->engine());
        game->run_seconds(0.3f + 3.8f - idle);
        EXPECT_FALSE(showing()) << "four seconds of the child's own, not counting the panel's";
        EXPECT_TRUE(shows_within(0.5f));
    }
}

TEST_F(HintInStages, MouldPointsAtTheButtonThatAnswersThenAtTheOpenPanel)
{
    start("mouldscene");
    ASSERT_TRUE(shows_within(1.0f));
    EXPECT_EQ(hint()["kind"], "tap");
    expect_near(from(), at("b_fruit"), "the flavour button first");
    game->tap(at("b_fruit"));
    game->run_seconds(1.2f);
    ASSERT_TRUE(shows_within(4.5f));
    expect_near(from(), at("f_1"), "a flavour in the open panel");
}

TEST_F(HintInStages, DecorationLeadsFromPanelToItemToCandyThenTheBite)
{
    start("decoration");
    ASSERT_TRUE(shows_within(1.5f));
    expect_near(from(), at("abc"), "the letters' panel button first");

    game->find("Decoration").send("s_ab", 3);  // a letter chosen: it shows at its place
    game->run_seconds(1.2f);
    ASSERT_TRUE(shows_within(4.5f));
    EXPECT_EQ(hint()["kind"], "drag");
    expect_near(from(), at("a3"), "from the chosen letter");
    expect_near(to(), at("fillcandy"), "onto the candy");

    // Placed on the candy: the fun shapes are next.
    game->drag(at("a3"), {0.6f, 2.0f});
    ASSERT_TRUE(shows_within(4.5f));
    expect_near(from(), at("funny"), "the fun shapes' panel button");

    GameManager::instance().eating = true;
    game->run_seconds(0.1f);
    ASSERT_TRUE(shows_within(4.5f));
    EXPECT_EQ(hint()["kind"], "tap");
    expect_near(from(), at("fillcandy"), "a bite on the candy");
}

TEST_F(HintInStages, DecorationTakesAPlacedItemAsPlacedAndShowsTheNextPanelAndTheOpenGrid)
{
    start("decoration");
    game->run_seconds(1.2f);
    game->find("Decoration").send("s_ab", 3);
    game->run_seconds(1.2f);
    // The child puts the letter at the top of the candy, not in its middle.
    game->drag(at("a3"), {0.30f, 2.60f});
    ASSERT_TRUE(shows_within(4.5f));
    EXPECT_EQ(hint()["kind"], "tap");
    expect_near(from(), at("funny"), "the fun shapes' panel button, not the letter again");

    // With a grid open the hand shows one of its tiles: a tap there chooses that tile's item.
    struct Case {
        const char* button;
        const char* grid;
        const char* item_prefix;
    };
    for (Case c : {Case{"funny", "e_grid", "fe_"}, Case{"colors", "colorgrid", "co_"}}) {
        SCOPED_TRACE(c.grid);
        game->tap(at(c.button));
        game->run_seconds(1.2f);
        ASSERT_TRUE(shows_within(4.5f));
        EXPECT_EQ(hint()["kind"], "tap");
        candy::GameObject* tile = nullptr;
        candy::GameObject& grid = game->find(c.grid);
        for (std::size_t i = 0; i < grid.child_count(); ++i) {
            candy::Vec3 p = grid.child(i).position();
            if (std::hypot(p.x - from().x, p.y - from().y) < 0.02f) tile = &grid.child(i);
        }
        ASSERT_NE(tile, nullptr) << "a tile of the open grid";
        int n = tile->require<SpriteButton>().item_number;
        game->tap(from());
        game->run_seconds(1.2f);
        EXPECT_TRUE(game->find(c.item_prefix + std::to_string(n))
                        .require<candy::SpriteRenderer>()
                        .enabled());
    }
    // The colour chosen last still waits beside the candy: onto the candy with it, before Next.
    ASSERT_TRUE(shows_within(4.5f));
    EXPECT_EQ(hint()["kind"], "drag");
    expect_near(to(), at("fillcandy"), "onto the candy");
}

TEST_F(HintInStages, TheMainPageShowsPlayAfterTheIdleTimeButNotPastTheExitDialog)
{
    game = std::make_unique<candy::test::GameFixture>();
    candy::test::open_main_page(*game);
    game->run_seconds(2.5f);
    EXPECT_FALSE(showing()) << "no hand at once on the main page";
    ASSERT_TRUE(shows_within(1.0f));
    expect_near(from(), at("Play"), "Play");

    game->back_key();  // the exit dialog comes in
    game->run_seconds(5.0f);
    EXPECT_FALSE(showing());
}

// A child who does nothing but what the hand shows makes a whole candy, with a letter, a fun
// shape and a colour on it, eats it and comes home: every step the stages show can be taken
// where it is shown, and leads on. On a phone, a tablet, a laptop's window and a 21:9 screen,
// where what waits off stage stands on the border beside the picture.
class HintAlone : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(HintAlone, LeadsAChildThroughTheWholeGame)
{
    candy::test::GameOptions options;
    options.ads = candy::ads::ad_config({{"primary",
                                          {{"banner", {{"latency", 0.5}, {"fill", true}}},
                                           {"interstitial", {{"latency", 0.5}, {"fill", true}}}}},
                                         {"close_button", 0.5},
                                         {"close_after", 1.0}});
    std::tie(options.engine.screen_width, options.engine.screen_height) = GetParam();
    candy::test::GameFixture game(options);
    candy::test::open_main_page(game);
    auto hint = [&] { return game.find("hint").require<Hint>().dump_state(); };
    auto point = [](const nlohmann::json& p) { return Vec2{p[0].get<float>(), p[1].get<float>()}; };
    auto shown = [&](const std::string& prefix, int count) {
        for (int n = 1; n <= count; ++n)
            if (game.find(prefix + std::to_string(n)).require<candy::SpriteRenderer>().enabled())
                return true;
        return false;
    };
    std::vector<std::string> scenes = {"mainpage"};
    bool ate = false;
    for (int steps = 0; steps < 80 && !(ate && game.scene() == "mainpage"); ++steps) {
        ASSERT_TRUE(game.run_until(
            [&] {
                if (game.scene() != scenes.back()) scenes.push_back(game.scene());
                candy::GameObject* h = game.find_or_null("hint");
                return (ate && game.scene() == "mainpage") || (h && h->require<Hint>().showing());
            },
            20.0f))
            << "the hand shows nothing in " << game.scene() << " after step " << steps;
        if (ate && game.scene() == "mainpage") break;
        nlohmann::json h = hint();
        if (h["kind"] == "tap")
            game.tap(point(h["from"]));
        else
            game.drag(point(h["from"]), point(h["to"]));
        if (!ate && game.scene() == "decoration" && GameManager::instance().bites > 0) {
            ate = true;
            EXPECT_TRUE(shown("a", 26) && shown("fe_", 12) && shown("co_", 8))
                << "the candy eaten has a letter, a fun shape and a colour";
        }
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"mainpage", "kitchenScene", "mouldscene",
                                                "decoration", "mainpage"}));
    EXPECT_TRUE(ate);
}

INSTANTIATE_TEST_SUITE_P(Screens, HintAlone,
                         ::testing::Values(std::pair{360, 640}, std::pair{768, 1024},
                                           std::pair{1280, 720}, std::pair{2520, 1080}));

}  // namespace
