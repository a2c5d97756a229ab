// The mould stage played through its real scene file: taps on the real buttons, at the
// places the scene puts them, at 1/60 s steps.
#include "app/game.hpp"
#include "app/scene_checker.hpp"
#include "core/game_manager.hpp"
#include "core/sprite_button.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/audio/audio.hpp"
#include "platform/render/draw_list_builder.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/tween/tween.hpp"
#include "support/game.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using candy::GameObject;
using candy::Vec2;
using candy::Vec3;
namespace fs = std::filesystem;

// Where the scene puts what the player taps (world units), and where the stage sends Next.
constexpr Vec2 kFruitButton{-1.7f, -1.6f};
constexpr Vec2 kStickButton{0.0f, -1.6f};
constexpr Vec2 kCandyButton{1.7f, -1.6f};
constexpr Vec2 kPushButton{0.0f, -3.2f};
constexpr Vec2 kNextPlace{1.87f, -2.79f};

// An item of an open panel where the scene puts it: flavours "f_", sticks "s_", shapes "c_".
Vec2 item(candy::test::GameFixture& game, const char* prefix, int n)
{
    return game.touch_point(prefix + std::to_string(n));
}

// An asset folder with the real art, sounds and mould scene, and two bare scenes for the
// stage's neighbours, so that a hand-over lands somewhere that cannot fail on its own.
class StageAssets {
public:
    // `without`: an object of the real scene left out, wherever it sits in the tree.
    explicit StageAssets(const std::string& without = "")
    {
        // Each test runs in a process of its own, several at once: the name must not repeat.
        dir_ =
            fs::temp_directory_path() / ("mould-assets-" + std::to_string(std::random_device{}()) +
                                         "-" + std::to_string(counter_++));
        fs::create_directories(dir_ / "scenes");
        fs::path real = CANDY_ASSETS_DIR;
        fs::create_directory_symlink(real / "art", dir_ / "art");
        fs::create_directory_symlink(real / "sounds", dir_ / "sounds");
        if (without.empty()) {
            fs::create_symlink(real / "scenes" / "mouldscene.json",
                               dir_ / "scenes" / "mouldscene.json");
        } else {
            nlohmann::json scene =
                nlohmann::json::parse(std::ifstream(real / "scenes" / "mouldscene.json"));
            drop(scene["objects"], without);
            std::ofstream(dir_ / "scenes" / "mouldscene.json") << scene.dump();
        }
        for (const char* next : {"decoration", "kitchenScene"})
            std::ofstream(dir_ / "scenes" / (std::string(next) + ".json"))
                << R"({"objects": [{"name": "Main Camera", "position": [0, 0, -10],
                                    "components": [{"type": "Camera"}]}]})";
    }
    ~StageAssets()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    static void drop(nlohmann::json& objects, const std::string& name)
    {
        for (auto it = objects.begin(); it != objects.end();) {
            if (it->value("name", "") == name) {
                it = objects.erase(it);
                continue;
            }
            if (it->contains("children")) drop((*it)["children"], name);
            ++it;
        }
    }

    static inline int counter_ = 0;
    fs::path dir_;
};

class MouldGame : public ::testing::Test {
protected:
    MouldGame() : game(options()) {}

    candy::test::GameOptions options()
    {
        candy::test::GameOptions o;
        o.engine.assets = assets.dir();
        // Interstitials load at once and close as soon as they are shown, so that the taps
        // after one reach the game.
        o.ads = candy::ads::ad_config({{"primary", {{"interstitial", {{"latency", 0.1}}}}},
                                       {"close_button", 0.0},
                                       {"close_after", 0.0}});
        return o;
    }
    int interstitials_shown()
    {
        auto* sim = candy::ads::Simulation::of(game.engine());
        return sim ? sim->shown_count(candy::ads::AdKind::PrimaryInterstitial) : -1;
    }

    void SetUp() override
    {
        GameManager& gm = GameManager::instance();
        gm.flavour = gm.stick = gm.candy_shape = 0;
    }

    void start()
    {
        game.start("mouldscene");
        game.run_seconds(1.2f);  // the scene start's shrinking panels are closed by now
    }

    // A tap, and time for the button to send its message and take the next press.
    void tap(Vec2 at)
    {
        game.tap(at);
        game.run_seconds(0.45f);
    }
    void tap_and_wait(Vec2 at, float seconds)
    {
        tap(at);
        game.run_seconds(seconds);
    }

    // Opens each panel and picks an item, letting every panel open fully first.
    void choose(int flavour, int stick, int shape)
    {
        tap_and_wait(kFruitButton, 1.0f);
        tap_and_wait(item(game, "f_", flavour), 0.6f);
        tap_and_wait(kStickButton, 1.0f);
        tap_and_wait(item(game, "s_", stick), 0.6f);
        tap_and_wait(kCandyButton, 1.0f);
        tap_and_wait(item(game, "c_", shape), 0.6f);
    }

    GameObject& find(const std::string& name) { return game.find(name); }
    bool button_on(const std::string& name) { return find(name).require<SpriteButton>().enabled(); }
    bool shown(const std::string& name)
    {
        return find(name).require<candy::SpriteRenderer>().enabled();
    }
    const std::string& sprite(const std::string& name)
    {
        return find(name).require<candy::SpriteRenderer>().sprite();
    }
    bool pulsing(const std::string& name)
    {
        return game.engine().tweens().running(find(name), candy::TweenKind::Scale);
    }
    bool playing(const std::string& name)
    {
        return find(name).require<candy::AudioSource>().is_playing();
    }
    int plays(const std::string& name) { return find(name).require<candy::AudioSource>().plays(); }
    Vec3 scale(const std::string& name) { return find(name).local_scale(); }
    GameObject& loading_panel() { return find("Mouldobject").child(1); }

    StageAssets assets;
    candy::test::GameFixture game;
};

void expect_near(Vec3 got, Vec3 want, float tolerance = 0.01f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// [SECTION] Scene start

TEST(MouldScene, TheSceneCheckerFindsNothingMissing)
{
    StageAssets assets;
    candy::ComponentRegistry registry;
    candy::register_all_components(registry);
    std::ostringstream report;
    EXPECT_EQ(candy::check_scenes(assets.dir(), registry, report), 0) << report.str();
}

TEST_F(MouldGame, OnlyTheFlavourButtonAnswersAtTheStartAndAStaleLoadIsCleared)
{
    game.store().set_int("load", 1);  // left by the kitchen's last frames
    start();
    EXPECT_EQ(game.scene(), "mouldscene");
    EXPECT_EQ(game.store().get_int("load"), 0);
    EXPECT_FALSE(loading_panel().active_self());
    EXPECT_TRUE(pulsing("b_fruit"));
    for (const char* hidden : {"candy", "stick", "layers"}) EXPECT_FALSE(shown(hidden)) << hidden;
    for (const char* panel : {"fruitbg", "stickbg", "candybg"})
        expect_near(scale(panel), {0, 0, 0});

    for (Vec2 locked : {kStickButton, kCandyButton, kPushButton}) tap_and_wait(locked, 0.5f);
    expect_near(scale("stickbg"), {0, 0, 0});
    expect_near(scale("candybg"), {0, 0, 0});
    EXPECT_FALSE(shown("layers"));
    EXPECT_FALSE(playing("s_machine"));
    EXPECT_EQ(plays("click"), 0);
    EXPECT_EQ(game.scene(), "mouldscene");
}

// [SECTION] Panels and choices

TEST_F(MouldGame, ShutPanelsTakeNoTapAtTheWindowCentreTheirItemsShrankOnto)
{
    start();
    tap_and_wait({0.0f, 1.2f}, 1.0f);
    GameManager& gm = GameManager::instance();
    EXPECT_EQ(gm.flavour, 0);
    EXPECT_EQ(gm.stick, 0);
    EXPECT_EQ(gm.candy_shape, 0);
    EXPECT_FALSE(shown("stick"));
    EXPECT_FALSE(shown("candy"));
    EXPECT_FALSE(button_on("b_stick"));
    EXPECT_FALSE(button_on("b_candy"));
    EXPECT_FALSE(button_on("button"));
    EXPECT_EQ(plays("selection"), 0);
}

// What a player sees of it: a button that does not answer is drawn muted, in the draw list
// the painters get.
TEST_F(MouldGame, LockedAndUsedUpButtonsAreDrawnMuted)
{
    start();
    auto muted = [&](const std::string& name) {
        candy::DrawList list = candy::build_draw_list(game.world());
        for (const candy::DrawItem& d : list.world)
            if (d.object == find(name).path()) return d.muted;
        ADD_FAILURE() << name << " is not drawn";
        return false;
    };
    EXPECT_FALSE(muted("b_fruit"));
    for (const char* locked : {"b_stick", "b_candy", "button"})
        EXPECT_TRUE(muted(locked)) << locked;
    tap_and_wait(kFruitButton, 1.0f);
    EXPECT_TRUE(muted("b_fruit")) << "open: it answers no more";
    tap_and_wait(item(game, "f_", 2), 1.0f);
    EXPECT_TRUE(muted("b_fruit")) << "used up";
    EXPECT_FALSE(muted("b_stick")) << "unlocked by the flavour";
    EXPECT_TRUE(muted("b_candy"));
}

TEST_F(MouldGame, FlavourPanelOpensOnceWithItsSixItemsPulsing)
{
    start();
    tap_and_wait(kFruitButton, 1.0f);
    EXPECT_EQ(plays("click"), 1);
    EXPECT_EQ(plays("gridsound"), 1);
    EXPECT_FALSE(button_on("b_fruit"));
    expect_near(scale("b_fruit"), {1, 1, 1});  // the pulse gave way to the settle
    expect_near(scale("fruitbg"), {0.85f, 0.74f, 1});
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(pulsing("f_" + std::to_string(n))) << n;

    tap_and_wait(kFruitButton, 0.5f);  // a second tap on the spent button does nothing
    EXPECT_EQ(plays("gridsound"), 1);
}

TEST_F(MouldGame, ChoicesFollowTheFixedOrderAndAreStoredAndShown)
{
    start();
    tap_and_wait(kFruitButton, 1.0f);
    tap_and_wait(item(game, "f_", 2), 1.0f);
    GameManager& gm = GameManager::instance();
    EXPECT_EQ(gm.flavour, 2);
    EXPECT_EQ(sprite("fruit"), "m_2");
    expect_near(find("fruit").local_position(), {0.36f, 4.41f, 0});
    expect_near(scale("fruitbg"), {0, 0, 0});
    EXPECT_TRUE(button_on("b_stick"));
    EXPECT_TRUE(pulsing("b_stick"));
    EXPECT_FALSE(button_on("b_candy"));
    EXPECT_EQ(plays("selection"), 1);
    EXPECT_EQ(plays("p_sound"), 1);

    tap_and_wait(kCandyButton, 0.5f);  // not yet: the stick comes first
    expect_near(scale("candybg"), {0, 0, 0});

    tap_and_wait(kStickButton, 1.0f);
    expect_near(scale("stickbg"), {0.85f, 0.74f, 1});
    tap_and_wait(item(game, "s_", 5), 1.0f);
    EXPECT_EQ(gm.stick, 5);
    EXPECT_TRUE(shown("stick"));
    EXPECT_EQ(sprite("stick"), "s5");
    EXPECT_FALSE(button_on("b_stick"));
    EXPECT_TRUE(button_on("b_candy"));
    EXPECT_FALSE(button_on("button"));

    tap_and_wait(kCandyButton, 1.0f);
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(pulsing("c_" + std::to_string(n))) << n;
    tap_and_wait(item(game, "c_", 3), 1.0f);
    EXPECT_EQ(gm.candy_shape, 3);
    EXPECT_TRUE(shown("candy"));
    EXPECT_EQ(sprite("candy"), "c3_");
    EXPECT_EQ(sprite("fillcandy"), "c3_2");
    EXPECT_TRUE(button_on("button"));
    EXPECT_TRUE(pulsing("button"));
    EXPECT_EQ(plays("p_sound"), 3);
    EXPECT_FALSE(game.log().contains("error"));
}

TEST_F(MouldGame, AnItemTappedWhileItsPanelShrinksIsTheChoiceThatCounts)
{
    start();
    tap_and_wait(kFruitButton, 1.0f);
    game.tap(item(game, "f_", 1));
    ASSERT_TRUE(game.run_until([] { return GameManager::instance().flavour == 1; }, 1.0f));
    // A little above the window centre: the top-middle item covers this point all the while
    // its panel shrinks towards the centre.
    game.tap({0.0f, 1.3f});
    game.run_seconds(1.0f);
    EXPECT_EQ(GameManager::instance().flavour, 2);
    EXPECT_EQ(sprite("fruit"), "m_2");
    EXPECT_EQ(plays("selection"), 2);
    EXPECT_TRUE(button_on("b_stick"));
}

TEST(MouldSceneContent, AMissingObjectStopsTheChoiceAtTheStepThatNeedsIt)
{
    // No "fruit": the flavour choice gets as far as closing its panel, stores nothing and
    // unlocks nothing, and the stage goes on.
    StageAssets assets("fruit");
    candy::test::GameOptions o;
    o.engine.assets = assets.dir();
    candy::test::GameFixture game(o);
    GameManager::instance().flavour = 0;
    game.start("mouldscene");
    game.run_seconds(1.2f);
    game.tap(kFruitButton);
    game.run_seconds(1.5f);
    game.tap(item(game, "f_", 2));
    game.run_seconds(1.5f);

    EXPECT_EQ(game.find("selection").require<candy::AudioSource>().plays(), 1);
    EXPECT_NEAR(game.find("fruitbg").local_scale().x, 0.0f, 0.01f);
    EXPECT_EQ(GameManager::instance().flavour, 0);
    EXPECT_FALSE(game.find("b_stick").require<SpriteButton>().enabled());
    EXPECT_EQ(game.find("p_sound").require<candy::AudioSource>().plays(), 0);
    EXPECT_TRUE(game.log().contains(
        "scene error in Mouldobject mouldscript.s_mixture: object \"fruit\" not found"));
    EXPECT_EQ(game.scene(), "mouldscene");
}

// [SECTION] Pressing and unmoulding

TEST_F(MouldGame, ThePressRunsTheMachineThenUnmouldsAndBringsInNext)
{
    start();
    choose(4, 1, 6);
    game.tap(kPushButton);
    ASSERT_TRUE(game.run_until([&] { return shown("layers"); }, 1.0f));
    const float pushed = game.world().time();
    auto since = [&] { return game.world().time() - pushed; };
    constexpr float kFrame = 1.0f / 60.0f;

    EXPECT_EQ(sprite("layers"), "l_4");
    EXPECT_TRUE(playing("s_machine"));
    EXPECT_TRUE(button_on("button"));

    ASSERT_TRUE(game.run_until([&] { return !shown("layers"); }, 7.0f));
    EXPECT_NEAR(since(), 6.2f, 2 * kFrame);
    EXPECT_FALSE(playing("s_machine"));  // its clip loops: only the stop ends it
    EXPECT_TRUE(find("particle").require<candy::ParticleSystem>().is_playing());
    expect_near(scale("DepthMask"), {1, 0, 1});

    ASSERT_TRUE(game.run_until([&] { return find("next").position().x < 7.99f; }, 1.0f));
    EXPECT_NEAR(since(), 6.4f, 2 * kFrame);
    game.run_seconds(7.45f - since());
    expect_near(find("next").position(), {kNextPlace.x, kNextPlace.y, -0.5f});
    EXPECT_TRUE(pulsing("next"));
    EXPECT_TRUE(button_on("button"));
}

TEST_F(MouldGame, ASecondPressAfterUnmouldingRepeatsThePress)
{
    start();
    choose(3, 2, 1);
    tap_and_wait(kPushButton, 7.0f);
    ASSERT_FALSE(shown("layers"));
    int machine_runs = plays("s_machine");

    tap(kPushButton);
    EXPECT_TRUE(shown("layers"));
    EXPECT_TRUE(playing("s_machine"));
    EXPECT_EQ(plays("s_machine"), machine_runs + 1);
    game.run_seconds(6.3f);
    EXPECT_FALSE(shown("layers"));
    EXPECT_FALSE(playing("s_machine"));
    game.run_seconds(1.2f);
    expect_near(find("next").position(), {kNextPlace.x, kNextPlace.y, -0.5f});
}

TEST_F(MouldGame, APressWhileTheMachineRunsKeepsTheFirstPressTimeline)
{
    start();
    choose(2, 3, 4);
    game.tap(kPushButton);
    ASSERT_TRUE(game.run_until([&] { return shown("layers"); }, 1.0f));
    const float pushed = game.world().time();
    game.run_seconds(3.0f);
    tap(kPushButton);  // the same mask tween again: dropped, the running one goes on
    EXPECT_EQ(plays("s_machine"), 2);

    ASSERT_TRUE(game.run_until([&] { return !shown("layers"); }, 4.0f));
    EXPECT_NEAR(game.world().time() - pushed, 6.2f, 2.0f / 60.0f);
    game.run_seconds(4.0f);  // no second mask from the second press
    EXPECT_FALSE(shown("layers"));
    EXPECT_FALSE(playing("s_machine"));
}

// [SECTION] Leaving the stage

TEST_F(MouldGame, NextShowsTheLoadingPanelEveryTimeAndHandsOverToDecoration)
{
    start();
    choose(1, 1, 1);
    tap_and_wait(kPushButton, 7.6f);
    int clicks = plays("click");

    game.tap(kNextPlace);
    ASSERT_TRUE(game.run_until([&] { return loading_panel().active_self(); }, 0.5f));
    // The button answers the tap at once, with the panel; the stage's click comes with the
    // interstitial, 0.3 s later.
    const auto& shots = game.engine().audio().one_shots();
    EXPECT_EQ(std::count(shots.begin(), shots.end(), "nextclick"), 1);
    EXPECT_EQ(plays("click"), clicks);
    EXPECT_EQ(interstitials_shown(), 0);
    game.run_seconds(0.35f);
    EXPECT_EQ(plays("click"), clicks + 1);
    EXPECT_EQ(interstitials_shown(), 1);

    // "next" stays live: the sequence runs again and asks for another interstitial (the
    // first one's successor has loaded by now).
    game.run_seconds(1.2f);
    tap(kNextPlace);
    EXPECT_EQ(plays("click"), clicks + 2);
    EXPECT_EQ(interstitials_shown(), 2);

    EXPECT_TRUE(game.run_until_scene("decoration", 3.0f));
}

TEST_F(MouldGame, BackKeyGoesToTheKitchenAtOnceEvenDuringTheHandOver)
{
    start();
    choose(6, 6, 8);
    tap_and_wait(kPushButton, 7.6f);
    game.tap(kNextPlace);
    ASSERT_TRUE(game.run_until([&] { return loading_panel().active_self(); }, 0.5f));
    game.back_key();
    EXPECT_TRUE(game.run_until_scene("kitchenScene", 0.1f));
}

TEST_F(MouldGame, ABackPressThatBroughtThePlayerHereDoesNotGoOnToTheKitchen)
{
    // The decoration stage's back press: the key is down when this scene loads.
    game.start("decoration");
    game.back_key(0.5f);
    game.step();
    game.world().load_scene("mouldscene");
    game.run_seconds(0.8f);
    EXPECT_EQ(game.scene(), "mouldscene");

    game.back_key();  // a new press leaves at once
    EXPECT_TRUE(game.run_until_scene("kitchenScene", 0.1f));
}

TEST_F(MouldGame, BackKeyDownFromTheFirstFrameLeavesAtOnce)
{
    game.start("mouldscene");
    game.back_key();
    EXPECT_TRUE(game.run_until_scene("kitchenScene", 0.1f));
}

}  // namespace
