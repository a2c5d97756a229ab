// The kitchen stage through its real scene: the chain from the sugar to the mould stage, the
// cooking clock, Next, and the back key.
#include "kitchen_game.hpp"

#include "app/game.hpp"
#include "app/scene_checker.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/tween/tween.hpp"

#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

namespace kitchen_test {
namespace {

nlohmann::json ads_state(candy::test::GameFixture& game)
{
    candy::ads::Simulation* sim = candy::ads::Simulation::of(game.engine());
    return sim ? sim->state() : nlohmann::json();
}

// [SECTION] The whole stage

TEST_F(KitchenGame, PlaysFromTheSugarToTheMouldStage)
{
    // Scene start: everything waits for the sugar.
    EXPECT_FALSE(find("Candyobject").child(1).active_self());
    for (const char* item : {"spoon", "milk", "water", "juice"})
        EXPECT_FALSE(find(item).require<candy::BoxCollider>().enabled()) << item;
    for (const char* stream : {"layer", "w_layer", "j_layer"})
        EXPECT_FALSE(find(stream).require<candy::MeshRenderer>().enabled()) << stream;
    EXPECT_EQ(clock_text(), "00 : 10");
    EXPECT_FALSE(button_on("of"));
    EXPECT_TRUE(greyed("of")) << "the oven knob waits, greyed";
    EXPECT_EQ(find("s_sugar").require<candy::ParticleSystem>().sorting_order, 12);
    EXPECT_EQ(find("star").require<candy::ParticleSystem>().sorting_order, 20);
    EXPECT_EQ(find("particle").require<candy::ParticleSystem>().sorting_order, 20);

    // The sugar slides in and the spoon may be used 0.2 s after it arrives.
    float sugar_z = position("sugar").z;
    run_until_draggable("spoon", 2.0f);
    expect_near(position("sugar"), {1.89f, -0.18f, sugar_z}, "sugar arrived");
    EXPECT_NEAR(world().time(), 1.2f, 0.1f);
    nlohmann::json ads = ads_state(game());
    EXPECT_EQ(ads["banners"],
              nlohmann::json::parse(
                  R"([{"network": "primary", "position": "bottom", "size": "standard",
                      "rect": [40, 1180, 640, 100]}])"))
        << ads.dump();

    // Spoon into the pan: it stands in the sugar's bag, so it is picked up where the bag
    // arrived. It snaps in the frame it enters, its bowl in the pan, and stirring starts.
    carry_from({1.89f, -0.18f}, {0.0f, 0.5f});
    expect_near(find("spoon").local_position(), {-1.69f, 1.11f, 0}, "spoon snapped");
    expect_near(position("spoon"), {0.2f, 0.93f, 0}, "stirring over the pan");
    EXPECT_EQ(find("spoon").get<KitchenDrag>(), nullptr);
    EXPECT_TRUE(cursor_visible()) << "the drop shows the pointer again";
    let_go();
    expect_near(find("spoon").local_position(), {-1.69f, 1.11f, 0}, "no release for a drop");
    ASSERT_TRUE(game().run_until([&] { return game_manager().sugar_fading; }, 1.0f));
    EXPECT_TRUE(game().log().contains("play"));
    EXPECT_TRUE(find("s_sugar").require<candy::ParticleSystem>().is_playing());
    EXPECT_TRUE(playing("sounds"));

    // The sugar layer fades for 201 frames, then the spoon and sugar leave and the milk comes.
    int frames = 0;
    while (game_manager().sugar_fading && frames < 400) {
        game().step();
        ++frames;
    }
    EXPECT_EQ(frames, 201);
    expect_near(position("panlid"), {-2.57f, 0.81f, position("panlid").z},
                "lid aside for the spoon");
    EXPECT_LE(find("s_layer").require<candy::SpriteRenderer>().color.a, 0.0f);
    EXPECT_FALSE(find("s_sugar").require<candy::ParticleSystem>().is_playing());
    EXPECT_FALSE(playing("sounds"));
    EXPECT_TRUE(find("star").require<candy::ParticleSystem>().is_playing());
    run_until_draggable("milk", 2.0f);
    expect_near(position("milk"), {-2.54f, 0.85f, position("milk").z}, "milk arrived");
    game().run_seconds(0.5f);
    EXPECT_NEAR(position("spoon").x, 8.0f, 1e-3f);
    EXPECT_NEAR(position("sugar").x, 8.0f, 1e-3f);
    expect_near(find("panlid").local_position(), {-0.77f, 0.13f, find("panlid").local_position().z},
                "lid back after the sugar");

    // Milk: the lid goes right, the carton's cap flies off, and the water comes 5.2 s later.
    carry("milk", {-0.5f, 1.0f});
    expect_near(find("milk").local_position(), {-1.4f, 1.44f, 0}, "milk snapped");
    let_go();
    float milk_dropped = world().time();
    float water_x = position("water").x;
    game().run_seconds(1.5f);
    expect_near(position("panlid"), {1.3f, 0.98f, position("panlid").z}, "lid aside for the milk");
    EXPECT_NEAR(position("lid").x, 8.0f, 1e-3f);
    EXPECT_NEAR(find("milk").local_rotation().z, -20.0f, 1e-2f);
    EXPECT_TRUE(find("layer").require<candy::MeshRenderer>().enabled());
    EXPECT_TRUE(playing("m_pouring"));
    ASSERT_TRUE(game().run_until([&] { return position("water").x != water_x; }, 6.0f));
    EXPECT_NEAR(world().time() - milk_dropped, 5.2f, 0.15f);
    EXPECT_FALSE(find("layer").require<candy::MeshRenderer>().enabled());
    float water_moves = world().time();
    run_until_draggable("water", 2.0f);
    EXPECT_NEAR(world().time() - water_moves, 1.2f, 0.1f);
    expect_near(position("water"), {2.46f, 0.18f, position("water").z}, "water arrived");
    expect_near(find("panlid").local_position(), {-0.83f, 0.14f, find("panlid").local_position().z},
                "lid back after the milk");

    // Water, then juice: the same pouring place on the pan's right.
    carry("water", {0.0f, 1.0f});
    expect_near(find("water").local_position(), {1.61f, 1.07f, 0}, "water snapped");
    let_go();
    run_until_draggable("juice", 8.0f);
    expect_near(find("panlid").local_position(), {-0.77f, 0.14f, find("panlid").local_position().z},
                "lid back after the water");
    carry("juice", {0.0f, 1.0f});
    expect_near(find("juice").local_position(), {1.61f, 1.07f, 0}, "juice snapped");
    let_go();
    float juice_dropped = world().time();

    // The oven button wakes only at the very end of the juice's sequence.
    game().run_seconds(5.5f);
    EXPECT_FALSE(button_on("of"));
    EXPECT_EQ(sprite("burner"), "1");
    ASSERT_TRUE(game().run_until([&] { return button_on("of"); }, 1.0f));
    EXPECT_NEAR(world().time() - juice_dropped, 5.7f, 0.15f);
    EXPECT_EQ(sprite("burner"), "burn");
    EXPECT_TRUE(playing("gasburn"));
    EXPECT_TRUE(game().engine().tweens().running(find("of"), candy::TweenKind::Scale));
    EXPECT_FALSE(greyed("of")) << "ready: the knob in its colours, pulsing";
    EXPECT_EQ(clock_text(), "00 : 10");

    // The oven: ten seconds on the clock, shown in whole seconds, out after about nine.
    game().tap({position("of").x, position("of").y});
    ASSERT_TRUE(game().run_until([&] { return !game_manager().clock_stopped; }, 1.0f));
    // The button's call comes after this frame's clock step: the count starts next frame.
    float clock_started = world().time();
    EXPECT_EQ(sprite("of"), "On");
    EXPECT_FALSE(greyed("of")) << "on: it takes no tap, yet it glows";
    EXPECT_EQ(plays("oventin"), 1);
    EXPECT_TRUE(playing("clock"));
    auto& bubbles = find("bubbles").require<candy::ParticleSystem>();
    EXPECT_TRUE(bubbles.is_playing()) << "the mixture bubbles while it cooks";
    std::vector<std::string> shown{clock_text()};
    while (!game_manager().clock_stopped && world().time() - clock_started < 12.0f) {
        game().step();
        if (clock_text() != shown.back()) shown.push_back(clock_text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"00 : 10", "00 : 09", "00 : 08", "00 : 07",
                                               "00 : 06", "00 : 05", "00 : 04", "00 : 03",
                                               "00 : 02", "00 : 01", "00 : 00"}));
    EXPECT_NEAR(world().time() - clock_started, 9.0f, 0.05f);
    EXPECT_FALSE(button_on("of")) << "one cooking per visit";
    EXPECT_EQ(sprite("of"), "off");
    EXPECT_TRUE(greyed("of")) << "cooked: off again, and greyed";
    EXPECT_EQ(sprite("burner"), "1");
    EXPECT_FALSE(playing("gasburn"));
    EXPECT_FALSE(playing("clock"));
    EXPECT_TRUE(find("particle").require<candy::ParticleSystem>().is_playing());
    EXPECT_FALSE(bubbles.is_playing()) << "and stops once it is cooked";

    // Next slides into reach; pressing it shows the loading bar, which hands over.
    game().run_seconds(1.1f);
    expect_near(position("Next"), {2.21f, -2.58f, position("Next").z}, "Next in reach");
    game().tap(game().touch_point("Next"));
    game().run_seconds(0.7f);
    EXPECT_EQ(plays("nextclick"), 1);
    EXPECT_TRUE(find("Candyobject").child(1).active_self());
    EXPECT_TRUE(game().run_until_scene("mouldscene", 4.0f));
}

// [SECTION] Cooking clock

TEST_F(KitchenGame, OvenButtonDoesNothingBeforeTheJuice)
{
    game().tap({position("of").x, position("of").y});
    game().run_seconds(1.0f);
    EXPECT_TRUE(game_manager().clock_stopped);
    EXPECT_EQ(clock_text(), "00 : 10");
    EXPECT_EQ(plays("oventin"), 0);
}

// A long frame that takes the clock from 1 s or more to just below 0 still reads 0, because
// the seconds are cut toward zero, and ends the cooking.
TEST_F(KitchenGame, LongFrameAcrossZeroStillReadsZero)
{
    struct Case {
        float left, frame;
    };
    for (Case c : {Case{1.2f, 1.5f}, Case{1.0f, 1.9f}, Case{1.5f, 0.6f}}) {
        game_manager().clock_left = c.left;
        game_manager().clock_stopped = false;
        game().engine().frame(c.frame);
        EXPECT_EQ(clock_text(), "00 : 00") << c.left << " - " << c.frame;
        EXPECT_TRUE(game_manager().clock_stopped) << c.left << " - " << c.frame;
        EXPECT_EQ(sprite("of"), "off");
    }
}

// [SECTION] Leaving the kitchen

// Each press asks for an interstitial (here one loads quickly and closes at once, so both can
// show), while the loading bar hands over only once.
TEST_F(KitchenGame, NextTwiceClicksTwiceButHandsOverOnce)
{
    restart(candy::ads::ad_config({{"primary", {{"interstitial", {{"latency", 0.1}}}}},
                                   {"close_button", 0.0},
                                   {"close_after", 0.0}}));
    game().run_seconds(0.5f);  // the first interstitial loads
    find("Next").set_position({2.21f, -2.58f, 0});
    int loads = 0;
    world().on_scene_loaded([&](const std::string&) { ++loads; });
    game().tap(game().touch_point("Next"));
    game().run_seconds(1.7f);  // shown at 0.5 s; the next one is asked for a second later
    game().tap(game().touch_point("Next"));
    game().run_seconds(0.8f);
    EXPECT_EQ(plays("nextclick"), 2);
    EXPECT_EQ(ads_state(game())["shown"]["primary.interstitial"], 2) << ads_state(game()).dump();
    EXPECT_TRUE(game().run_until_scene("mouldscene", 4.0f));
    game().run_seconds(1.0f);
    EXPECT_EQ(loads, 1);
}

TEST_F(KitchenGame, BackKeyAtAnyStepGoesToTheMainPageAndALaterVisitStartsOver)
{
    struct Step {
        const char* name;
        std::function<void(KitchenGame&)> reach;
    };
    const std::vector<Step> steps{
        {"sugar sliding in", [](KitchenGame&) {}},
        {"sugar fading",
         [](KitchenGame& k) {
             k.run_until_draggable("spoon", 2.0f);
             k.carry("spoon", {0.0f, 0.5f});
             k.let_go();
             k.game().run_until([&] { return k.game_manager().sugar_fading; }, 1.0f);
         }},
        {"clock running",
         [](KitchenGame& k) {
             k.by_type(k.find("of"), "SpriteButton")->set_enabled(true);
             k.game().tap({k.position("of").x, k.position("of").y});
             k.game().run_seconds(2.0f);
         }},
    };
    int loads = 0;
    world().on_scene_loaded([&](const std::string&) { ++loads; });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.reach(*this);
        int before = loads;
        game().back_key();
        ASSERT_TRUE(game().run_until_scene("mainpage", 0.2f));
        game().run_seconds(0.1f);
        EXPECT_EQ(loads - before, 1) << "straight there, once";

        int banners_asked = ads_state(game())["loads_requested"]["primary.banner"];
        world().load_scene("kitchenScene");
        ASSERT_TRUE(game().run_until_scene("kitchenScene", 0.2f));
        game().step();
        EXPECT_EQ(ads_state(game())["loads_requested"]["primary.banner"], banners_asked + 1)
            << "every visit asks for its bottom banner";
        EXPECT_EQ(clock_text(), "00 : 10");
        EXPECT_TRUE(game_manager().clock_stopped);
        EXPECT_FALSE(game_manager().sugar_fading);
        EXPECT_FALSE(draggable("spoon"));
        EXPECT_EQ(game().store().get_int("load"), 0);
    }
}

// Started on its own (no splash before it), the kitchen brings its own ads object, so it
// asks for its banner with no scene error; after the splash that copy goes as a duplicate.
TEST_F(KitchenGame, PlaysOnItsOwnWithItsOwnAdsObject)
{
    auto ads_objects = [&] {
        int n = 0;
        for (GameObject* root : world().roots()) n += root->name() == "ads";
        return n;
    };
    EXPECT_EQ(ads_objects(), 1) << "the splash's ads object, not the kitchen's copy";

    restart(std::nullopt, /*from_splash=*/false);
    game().run_seconds(0.5f);
    for (const std::string& line : game().log().lines())
        EXPECT_EQ(line.find("scene error"), std::string::npos) << line;
    EXPECT_EQ(ads_objects(), 1);
    game().run_until([&] { return !ads_state(game())["banners"].empty(); }, 3.0f);
    EXPECT_EQ(ads_state(game())["banners"],
              nlohmann::json::parse(
                  R"([{"network": "primary", "position": "bottom", "size": "standard",
                      "rect": [40, 1180, 640, 100]}])"))
        << ads_state(game()).dump();
    run_until_draggable("spoon", 2.0f);
}

// A "load" left at 1 (an interrupted run) does not skip the kitchen.
TEST_F(KitchenGame, StaleHandOverFlagDoesNotSkipTheKitchen)
{
    game().store().set_int("load", 1);
    game().start("kitchenScene");
    game().run_seconds(0.5f);
    EXPECT_EQ(game().scene(), "kitchenScene");
    EXPECT_FALSE(world().pending_scene());
    EXPECT_EQ(game().store().get_int("load"), 0);
}

// [SECTION] The scene file

TEST(KitchenScene, CheckerFindsNothingMissing)
{
    candy::ComponentRegistry registry;
    candy::register_all_components(registry);
    std::ostringstream out;
    std::filesystem::path only_kitchen = kitchen_assets() / "check";
    std::filesystem::create_directories(only_kitchen / "scenes");
    for (const char* link : {"art", "sounds"})
        if (!std::filesystem::exists(only_kitchen / link))
            std::filesystem::create_directory_symlink(kitchen_assets() / link, only_kitchen / link);
    std::filesystem::copy_file(kitchen_assets() / "scenes" / "kitchenScene.json",
                               only_kitchen / "scenes" / "kitchenScene.json",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(candy::check_scenes(only_kitchen, registry, out), 0) << out.str();
    EXPECT_NE(out.str().find("1 scenes checked"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace kitchen_test
