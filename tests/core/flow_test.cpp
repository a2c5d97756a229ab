// The real splash and main page played headless: the hand-over through the loading bar, the
// music that lives on, the main page's links and the exit dialog.
#include "ads/ad_facade.hpp"
#include "core/game_manager.hpp"
#include "core/loading_bar.hpp"
#include "core/panels.hpp"
#include "core/sprite_button.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/audio/audio.hpp"
#include "platform/render/draw_list_builder.hpp"
#include "platform/render/ui.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace candy;
using candy::ads::AdKind;
using candy::ads::Simulation;
using candy::test::GameFixture;
using candy::test::open_main_page;

namespace {

float bar_fill(GameFixture& game)
{
    return game.find("bar").require<UIImage>().fill_amount();
}

int bgsound_objects(GameFixture& game)
{
    int n = 0;
    game.world().for_each_object([&](GameObject& o) { n += o.name() == "bgsound"; });
    return n;
}

TEST(GameManager, OneInstanceThatOutlivesSceneLoads)
{
    GameManager& gm = GameManager::instance();
    EXPECT_EQ(&gm, &GameManager::instance());
    // Nothing in these scenes chooses a candy: the choices still read 0.
    EXPECT_EQ(gm.flavour, 0);
    EXPECT_EQ(gm.candy_shape, 0);
    EXPECT_EQ(gm.stick, 0);

    GameFixture game;
    game.start("splash");
    game.step();
    gm.flavour = 4;
    gm.drag_start = {1, 2, 3};
    game.world().load_scene("mainpage");
    game.run_frames(2);
    ASSERT_EQ(game.scene(), "mainpage");
    EXPECT_EQ(GameManager::instance().flavour, 4);
    EXPECT_EQ(GameManager::instance().drag_start, (Vec3{1, 2, 3}));
    gm.flavour = 0;
    gm.drag_start = {};
}

TEST(Splash, BarSetsLoadOnItsTwoHundredAndFirstStepThenMainPageLoads)
{
    GameFixture game;
    game.start("splash");
    game.run_frames(200);
    EXPECT_LT(bar_fill(game), 1.0f);
    EXPECT_EQ(game.store().get_int("load"), 0);
    game.step();
    EXPECT_EQ(bar_fill(game), 1.0f);
    EXPECT_EQ(game.store().get_int("load"), 1);
    EXPECT_EQ(game.scene(), "splash");
    game.step();
    EXPECT_EQ(game.scene(), "mainpage");
    // The bar may write 1 again in the splash's last frame; the main page clears it at start.
    game.step();
    EXPECT_EQ(game.scene(), "mainpage");
    EXPECT_EQ(game.store().get_int("load"), 0);
}

TEST(Splash, StaleLoadFromAnEarlierRunDoesNotSkipIt)
{
    GameFixture game;
    game.store().set_int("load", 1);
    game.start("splash");
    game.run_frames(5);
    EXPECT_EQ(game.scene(), "splash");
    EXPECT_EQ(game.store().get_int("load"), 0);
}

TEST(Splash, BackKeyDoesNothing)
{
    GameFixture game;
    game.start("splash");
    game.back_key(0.5f);
    game.run_frames(60);
    EXPECT_EQ(game.scene(), "splash");
}

TEST(MainPage, StartsMusicPulsesAndSlidesPlayIn)
{
    GameFixture game;
    game.store().set_int("load", 1);  // written by the splash's last frame: cleared, no skip
    open_main_page(game);
    EXPECT_EQ(game.scene(), "mainpage");
    EXPECT_EQ(game.store().get_int("load"), 0);
    EXPECT_FALSE(game.world().find_any("loadingpanel")->active_self());
    Vec3 play = game.find("Play").position();
    EXPECT_NEAR(play.x, 0.04f, 1e-3f);
    EXPECT_NEAR(play.y, 0.29f, 1e-2f);
    EXPECT_TRUE(game.engine().tweens().running(game.find("Tital"), TweenKind::Scale));
    EXPECT_TRUE(game.engine().tweens().running(game.find("Play"), TweenKind::Scale));
    auto& music = game.find("bgsound").require<AudioSource>();
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(music.plays(), 1);
}

// Started on its own (a headless run with --scene mainpage) the page brings an ads object of
// its own; only the music, which lives in the splash, is missing, and that is the last step.
TEST(MainPage, StartedWithoutTheSplashStillSlidesPlayInAndPlays)
{
    GameFixture game;
    game.start("mainpage");
    game.run_seconds(1.2f);
    Vec3 play = game.find("Play").position();
    EXPECT_NEAR(play.x, 0.04f, 1e-3f);
    EXPECT_NEAR(play.y, 0.29f, 1e-2f);
    EXPECT_TRUE(game.engine().tweens().running(game.find("Tital"), TweenKind::Scale));
    EXPECT_EQ(
        game.log().count("scene error in main mainscript.on_start: object \"bgsound\" not found"),
        1u);

    game.tap({0.04f, 0.29f});
    game.run_seconds(0.6f);
    EXPECT_TRUE(game.world().find_any("loadingpanel")->active_self());
    EXPECT_EQ(Simulation::of(game.engine())->shown_count(AdKind::PrimaryInterstitial), 1);
}

// From the splash the page's own ads object is a duplicate and goes: one ads object lives on.
TEST(MainPage, KeepsOneAdsObjectAcrossVisits)
{
    GameFixture game;
    open_main_page(game);
    game.world().load_scene("mainpage");
    game.run_frames(3);
    int n = 0;
    game.world().for_each_object([&](GameObject& o) { n += o.name() == "ads"; });
    EXPECT_EQ(n, 1);
}

TEST(MainPage, ComingBackDoesNotRestartOrDoubleTheMusic)
{
    GameFixture game;
    open_main_page(game);
    for (int visit = 0; visit < 2; ++visit) {
        game.world().load_scene("mainpage");
        game.run_seconds(0.5f);
    }
    EXPECT_EQ(bgsound_objects(game), 1);
    auto& music = game.find("bgsound").require<AudioSource>();
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(music.plays(), 1);
}

TEST(MainPage, PlayShowsThePanelAfterAClickAndLoadsTheKitchenOnceTheBarIsFull)
{
    GameFixture game;
    open_main_page(game);
    GameObject& panel = *game.world().find_any("loadingpanel");
    game.tap({0.04f, 0.29f});
    ASSERT_TRUE(game.run_until(
        [&] { return game.find("click").require<AudioSource>().plays() == 1; }, 0.5f));
    float clicked = game.world().time();
    Simulation& ads = *Simulation::of(game.engine());
    ASSERT_TRUE(game.run_until(
        [&] {
            EXPECT_EQ(ads.shown_count(AdKind::PrimaryInterstitial), panel.active_self() ? 1 : 0);
            return panel.active_self();
        },
        1.0f));
    EXPECT_NEAR(game.world().time() - clicked, 0.3f, 0.02f);

    // The bar starts empty on the next frame and is full on its 201st step; the kitchen
    // is asked for no sooner.
    auto kitchen_asked = [&] {
        if (game.scene() == "kitchenScene") return true;
        for (const auto& line : game.log().lines())
            if (line.find("kitchenScene") != std::string::npos) return true;
        return false;
    };
    int frames = 0;
    while (!kitchen_asked() && frames < 400) {
        game.step();
        ++frames;
        if (frames == 200) {
            EXPECT_LT(bar_fill(game), 1.0f);
        }
    }
    EXPECT_GE(frames, 201);
    EXPECT_LE(frames, 202);
    EXPECT_TRUE(kitchen_asked());
}

TEST(MainPage, HidesTheBannerThatTheKitchenShowed)
{
    GameFixture game;
    game.start("splash");
    game.step();
    AdFacade::require_instance().show_banner(AdFacade::BottomCenter);
    Simulation& ads = *Simulation::of(game.engine());
    ASSERT_TRUE(game.run_until([&] { return ads.state()["banner_shown"] == true; }, 3.0f));
    game.world().load_scene("mainpage");
    game.run_frames(3);
    EXPECT_EQ(game.scene(), "mainpage");
    EXPECT_EQ(ads.state()["banner_shown"], false);
}

TEST(MainPage, LinkButtonsOpenTheirPages)
{
    GameFixture game;
    open_main_page(game);
    // Each through the grown-up gate, answered as a grown-up would.
    for (Vec2 button : {Vec2{-1.2f, -3.2f}, Vec2{1.2f, -3.2f}, Vec2{2.2f, -4.4f}}) {
        game.tap(button);
        game.run_seconds(0.5f);
        ASSERT_TRUE(candy::grown_up_gate(game.engine())->script("answer"));
        game.run_seconds(0.35f);  // a tap in the moment after the gate goes is kept from the game
    }
    EXPECT_EQ(
        game.engine().system().opened_urls(),
        (std::vector<std::string>{CANDY_STORE_LINK, CANDY_DEVELOPER_LINK, CANDY_PRIVACY_LINK}));
}

// [SECTION] Exit dialog

Vec2 dialog_button(int number)
{
    return {-1.65f + 1.1f * static_cast<float>(number - 1), -2.05f};
}

void open_dialog(GameFixture& game)
{
    game.back_key();
    game.run_frames(4);
}

TEST(ExitDialog, BackKeyOpensItAndSwitchesPlayOff)
{
    GameFixture game;
    open_main_page(game);
    EXPECT_EQ(game.find("exit").position(), (Vec3{8, 0, 0}));
    open_dialog(game);
    EXPECT_EQ(game.scene(), "mainpage");
    EXPECT_EQ(game.find("exit").position(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(game.find("Play").require<SpriteButton>().enabled());
    EXPECT_TRUE(game.find("Rate").require<SpriteButton>().enabled());

    game.tap({0.04f, 0.29f});  // Play, under the dialog and switched off
    game.run_seconds(1.0f);
    EXPECT_EQ(game.find("click").require<AudioSource>().plays(), 0);
    EXPECT_FALSE(game.world().find_any("loadingpanel")->active_self());

    open_dialog(game);  // again while open: nothing changes
    EXPECT_EQ(game.find("exit").position(), (Vec3{0, 0, 0}));
}

TEST(ExitDialog, Buttons)
{
    struct Case {
        int number;
        const char* line;
        std::vector<std::string> urls;
        bool open_after;
        bool quits;
    };
    const std::vector<Case> cases = {
        {1, "rate", {CANDY_STORE_LINK}, true, false},
        {2, "no", {}, true, true},
        {3, "nthng", {}, false, false},
        {4, "more", {CANDY_DEVELOPER_LINK}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GameFixture game;
        open_main_page(game);
        open_dialog(game);
        game.tap(dialog_button(c.number));
        game.run_seconds(0.5f);
        EXPECT_EQ(candy::grown_up_gate(game.engine())->up(), !c.urls.empty());
        candy::grown_up_gate(game.engine())->script("answer");
        game.step();
        EXPECT_EQ(game.log().count(c.line), 1u);
        EXPECT_EQ(game.engine().system().opened_urls(), c.urls);
        EXPECT_EQ(game.engine().system().quit_requested(), c.quits);
        EXPECT_EQ(game.find("exit").position(), c.open_after ? (Vec3{0, 0, 0}) : (Vec3{8, 0, 0}));
        EXPECT_EQ(game.find("Play").require<SpriteButton>().enabled(), !c.open_after);
        // The jar and the padlock are screen buttons that would lie over the dialog.
        for (const char* name : {"Jar", "Parents"})
            EXPECT_EQ(game.world().find_any(name)->active_self(), !c.open_after) << name;
    }
}

// Everything of the page behind the open dialog, world and screen buttons alike: the gift of
// the rewarded video is ready (it is bright and answers), and yet nothing takes a tap.
TEST(ExitDialog, WhileOpenNothingBehindItTakesATap)
{
    GameFixture game;
    open_main_page(game);
    ASSERT_TRUE(game.run_until(
        [&] { return game.find("rewarded").require<UIButton>().interactable; }, 10.0f));
    auto drawn = [&](const std::string& path) {
        for (const DrawItem& item : build_draw_list(game.world()).ui)
            if (item.object == path) return true;
        return false;
    };
    EXPECT_TRUE(drawn("rewarded"));
    open_dialog(game);
    EXPECT_FALSE(drawn("rewarded"));
    auto* sim = Simulation::of(game.engine());
    ASSERT_NE(sim, nullptr);
    const std::vector<std::pair<const char*, Vec2>> behind = {
        {"Rate", {-1.2f, -3.2f}},     {"More", {1.2f, -3.2f}},  {"Privacy", {2.2f, -4.4f}},
        {"title", {0.0f, 3.1f}},      {"gift", {-1.4f, 4.34f}}, {"jar", {-2.06f, 0.78f}},
        {"padlock", {-2.31f, 4.45f}},
    };
    for (const auto& [name, where] : behind) {
        SCOPED_TRACE(name);
        game.tap(where);
        game.run_seconds(0.5f);
        EXPECT_FALSE(candy::grown_up_gate(game.engine())->up());
        EXPECT_FALSE(candy::picture_shelf(game.engine()).is_open());
        EXPECT_FALSE(sim->showing().has_value());
        if (candy::grown_up_gate(game.engine())->up()) {  // keep the cases apart
            candy::grown_up_gate(game.engine())->script("close");
            game.run_seconds(0.35f);
        }
    }
    EXPECT_TRUE(game.engine().system().opened_urls().empty());

    game.tap(dialog_button(3));
    game.run_seconds(0.5f);
    EXPECT_TRUE(drawn("rewarded"));
    game.tap({-1.2f, -3.2f});  // Rate answers again
    game.run_seconds(0.5f);
    EXPECT_TRUE(candy::grown_up_gate(game.engine())->up());
}

TEST(ExitDialog, AfterClosingPlayStartsTheGameAgain)
{
    GameFixture game;
    open_main_page(game);
    open_dialog(game);
    game.tap(dialog_button(3));
    game.run_seconds(0.5f);
    game.tap({0.04f, 0.29f});
    game.run_seconds(0.6f);
    EXPECT_TRUE(game.world().find_any("loadingpanel")->active_self());
}

// Once Play has put the loading screen up, the page behind it is on its way to the kitchen: a
// tap there reached the page's buttons under it (a link's gate came up over the loading
// screen), and on a tall phone the corner buttons, which stand past the layout's top where the
// loading screen is drawn too. The exit dialog, opened by the back key in the moment before the
// loading screen or under it, stood there unseen, and its door quit the game. Play itself asks
// again at each press, under the loading screen too.
TEST(MainPage, BehindTheLoadingScreenNothingButPlayAnswers)
{
    for (const bool back_first : {false, true}) {
        SCOPED_TRACE(back_first ? "the back key just after Play" : "taps on the loading screen");
        candy::test::GameOptions options;
        options.engine.screen_width = 1170;
        options.engine.screen_height = 2532;
        options.ads = candy::ads::ad_config({{"primary", {{"interstitial", {{"fill", false}}}}}});
        GameFixture game(options);
        open_main_page(game);
        auto screen_of = [&](const std::string& path) {
            for (const DrawItem& d : game.engine().draw_list().ui)
                if (d.object == path) {
                    const PixelBox b =
                        ui_output_box(d, game.engine().input().safe_frame(), 1170, 2532);
                    return Vec2{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
                }
            ADD_FAILURE() << path << " is not drawn";
            return Vec2{};
        };
        const Vec2 padlock = screen_of("Parents"), jar = screen_of("Jar");
        game.tap({0.04f, 0.29f});
        if (back_first) {
            ASSERT_TRUE(game.run_until(
                [&] { return game.find("click").require<AudioSource>().plays() == 1; }, 0.5f));
            open_dialog(game);
            EXPECT_EQ(game.find("exit").position(), (Vec3{0, 0, 0}));
        }
        GameObject& panel = *game.world().find_any("loadingpanel");
        ASSERT_TRUE(game.run_until([&] { return panel.active_self(); }, 1.0f));
        game.step();
        EXPECT_EQ(game.find("exit").position(), (Vec3{8, 0, 0}));
        auto nothing_opens = [&](const char* what) {
            game.run_seconds(0.4f);
            EXPECT_FALSE(candy::grown_up_gate(game.engine())->up()) << what;
            EXPECT_FALSE(candy::picture_shelf(game.engine()).is_open()) << what;
        };
        for (Vec2 where : {Vec2{-1.2f, -3.2f}, Vec2{1.2f, -3.2f}, Vec2{2.2f, -4.4f}}) {
            game.tap(where);
            nothing_opens("a link");
        }
        for (Vec2 where : {padlock, jar}) {
            game.headless().press_screen(where);
            game.step();
            game.release();
            nothing_opens("a corner button");
        }
        open_dialog(game);
        EXPECT_EQ(game.find("exit").position(), (Vec3{8, 0, 0}));
        game.tap(dialog_button(2));  // where the door would be
        nothing_opens("the door");
        EXPECT_FALSE(game.engine().system().quit_requested());

        // The dialog switched Play off as it opened: a press of it asks again only without it.
        const int clicks = game.find("click").require<AudioSource>().plays();
        game.tap({0.04f, 0.29f});
        game.run_seconds(0.2f);
        EXPECT_EQ(game.find("click").require<AudioSource>().plays(), clicks + (back_first ? 0 : 1));
        EXPECT_TRUE(game.run_until_scene("kitchenScene", 5.0f));
    }
}

// A press that began on the page in the moment before the loading screen came (More, or the jar
// on the screen layer) and lifts behind it put the link's gate, or the shelf, over the loading
// screen: the loading screen lets go of it, as a panel over the game does.
TEST(MainPage, APressUnderWayAsTheLoadingScreenComesIsLetGo)
{
    for (const bool jar : {false, true}) {
        SCOPED_TRACE(jar ? "the jar" : "More");
        candy::test::GameOptions options;
        options.ads = candy::ads::ad_config({{"primary", {{"interstitial", {{"fill", false}}}}}});
        GameFixture game(options);
        open_main_page(game);
        game.tap({0.04f, 0.29f});
        ASSERT_TRUE(game.run_until(
            [&] { return game.find("click").require<AudioSource>().plays() == 1; }, 0.5f));
        if (jar)
            game.headless().press_screen({102, 540});  // the jar's middle on a 720 x 1280 screen
        else
            game.press({1.2f, -3.2f});
        GameObject& panel = *game.world().find_any("loadingpanel");
        ASSERT_TRUE(game.run_until([&] { return panel.active_self(); }, 1.0f));
        game.step();
        game.release();
        game.run_seconds(0.5f);
        EXPECT_FALSE(candy::grown_up_gate(game.engine())->up());
        EXPECT_FALSE(candy::picture_shelf(game.engine()).is_open());
    }
}

TEST(ExitDialog, UnknownButtonNumberDoesNothing)
{
    GameFixture game;
    open_main_page(game);
    open_dialog(game);
    std::size_t lines = game.log().lines().size();
    for (int n : {0, 5, -1}) game.find("main").send("exit_btns", n);
    EXPECT_EQ(game.log().lines().size(), lines);
    EXPECT_EQ(game.find("exit").position(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(game.engine().system().opened_urls().empty());
    EXPECT_FALSE(game.engine().system().quit_requested());
}

}  // namespace
