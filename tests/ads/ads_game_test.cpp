// The ads object as the game holds it: on the splash scene, kept across every scene load.
#include "ads/ad_facade.hpp"
#include "ads/ads_manager.hpp"
#include "core/panels.hpp"
#include "core/sprite_button.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/input/input.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/ui.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using candy::ads::AdKind;
using candy::ads::Simulation;

namespace {

candy::test::GameOptions options(nlohmann::json ads)
{
    candy::test::GameOptions o;
    o.ads = candy::ads::ad_config(ads);
    return o;
}

}  // namespace

TEST(AdsInTheGame, TheSplashsAdsObjectServesTheWholeRun)
{
    candy::test::GameFixture game(options({{"manual", true}}));
    game.start("splash");
    game.step();
    // Kept for the whole test: finding this same address after each scene load shows that the
    // object survived and no second one took its place.
    AdFacade* facade = AdFacade::instance();
    ASSERT_NE(facade, nullptr);
    EXPECT_FALSE(AdFacade::app_id.empty());
    EXPECT_FALSE(AdFacade::interstitial_id.empty());
    Simulation& sim = *Simulation::of(game.engine());

    ASSERT_TRUE(game.run_until_scene("mainpage"));
    game.step();
    EXPECT_EQ(AdFacade::instance(), facade);
    EXPECT_EQ(&facade->object(), game.world().find("ads"));
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryInterstitial), 1);  // started once
    EXPECT_EQ(sim.state()["banner_shown"], false);

    // The banner has to be up before the main page is loaded again, or finding it hidden at the
    // end would prove nothing.
    facade->show_banner(AdFacade::BottomCenter);
    sim.load_now(AdKind::PrimaryBanner);
    game.step();
    EXPECT_EQ(sim.state()["banner_shown"], true);
    game.world().load_scene("mainpage");  // the main page hides the banner when it starts
    game.run_frames(2);
    EXPECT_EQ(AdFacade::instance(), facade);
    EXPECT_EQ(sim.state()["banner_shown"], false);
}

TEST(AdsInTheGame, ANewRunStartsWithAFreshFacadeAndManager)
{
    // Both runs share one process, and the fixture is destroyed at the end of each pass, so the
    // second pass shows that the static instances do not leak from one run into the next.
    for (int run = 0; run < 2; ++run) {
        candy::test::GameFixture game(
            options({{"primary", {{"interstitial", {{"latency", 0.2}}}}}}));
        game.start("splash");
        game.run_seconds(0.5f);
        ASSERT_NE(AdFacade::instance(), nullptr) << run;
        ASSERT_NE(AdsManager::instance(), nullptr) << run;
        EXPECT_EQ(game.log().count("HandleAdLoaded event received"), 1u) << run;
    }
    // The last fixture is gone by now, so the statics must have been cleared by its teardown, not
    // merely replaced by a next run.
    EXPECT_EQ(AdFacade::instance(), nullptr);
    EXPECT_EQ(AdsManager::instance(), nullptr);
    EXPECT_FALSE(AdsManager::primary_interstitial);
}

namespace {

struct ScreenBox {
    float x0, y0, x1, y1;  // reference pixels
    bool overlaps(const candy::ads::CloseButtonRect& r) const
    {
        // Needs x0 <= x1 and y0 <= y1. The comparisons are strict, so boxes that only share an
        // edge do not overlap: a box ending at x1 = 100 is clear of a rect starting at r.x = 100.
        return x0 < r.x + r.w && r.x < x1 && y0 < r.y + r.h && r.y < y1;
    }
};

// What a child can tap on the screen now: the sprite buttons' colliders and the UI buttons.
std::vector<std::pair<std::string, ScreenBox>> tappable(candy::Engine& engine)
{
    std::vector<std::pair<std::string, ScreenBox>> out;
    candy::World& world = engine.world();
    const candy::Camera* cam = candy::main_camera(world);
    const candy::Input& in = engine.input();
    world.for_each_object([&](candy::GameObject& o) {
        if (o.destroyed() || !o.active_in_hierarchy()) return;
        auto* button = o.get<SpriteButton>();
        auto* box = o.get<candy::BoxCollider>();
        // Without a main camera a collider has no place on the screen, so sprite buttons are then
        // left out while UI buttons are still listed.
        if (button && button->enabled() && box && box->enabled() && cam) {
            auto [lo, hi] = box->world_bounds();
            candy::Vec2 a = candy::screen_to_reference(cam->world_to_screen(lo), in.safe_frame());
            candy::Vec2 b = candy::screen_to_reference(cam->world_to_screen(hi), in.safe_frame());
            // The conversion may turn an axis round, so the corners are sorted again for
            // `overlaps`: a.y = 500 and b.y = 420 give y0 = 420 and y1 = 500.
            out.push_back(
                {o.path(),
                 {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}});
        }
        auto* ui = o.get<candy::UIButton>();
        auto* image = o.get<candy::UIImage>();
        // `interactable` is not looked at, so a UI button that is shown but does not respond at
        // the moment counts too.
        if (ui && ui->enabled() && image && image->enabled()) {
            // The dump gives x, y, width and height, the box wants two corners: [10, 20, 30, 40]
            // becomes 10, 20, 40, 60.
            auto r = image->dump_state()["rect"].get<std::vector<float>>();
            out.push_back({o.path(), {r[0], r[1], r[0] + r[2], r[1] + r[3]}});
        }
    });
    return out;
}

}  // namespace

TEST(AdsInTheGame, NothingToTapLiesWhereTheAdsPutTheirCloseButton)
{
    for (const char* scene : {"mainpage", "kitchenScene", "mouldscene", "decoration"}) {
        candy::test::GameOptions o = options({{"manual", true}});
        o.engine.first_scene = "splash";
        candy::test::GameFixture game(o);
        game.start(scene);
        // Looks at 1.5, 3 and 4.5 seconds into the scene, so that buttons which appear or move
        // later are checked as well.
        for (int moment = 0; moment < 3; ++moment) {
            game.run_seconds(1.5f);
            for (const auto& [path, box] : tappable(game.engine()))
                EXPECT_FALSE(box.overlaps(candy::ads::kCloseButton))
                    << scene << ": " << path << " at " << box.x0 << ", " << box.y0 << " - "
                    << box.x1 << ", " << box.y1;
        }
    }
}

TEST(AdsInTheGame, TheLoadingScreenCoversTheMainPagesCornerButtons)
{
    // No interstitial comes, so nothing but the loading screen lies over the main page.
    candy::test::GameOptions o = options({{"primary", {{"interstitial", {{"fill", false}}}}}});
    o.engine.first_scene = "splash";
    candy::test::GameFixture game(o);
    game.start("mainpage");
    game.run_seconds(3.0f);
    candy::GameObject& rewarded = game.find("rewarded");
    ASSERT_TRUE(rewarded.require<candy::UIButton>().interactable);  // a video is ready
    auto r = rewarded.require<candy::UIImage>().dump_state()["rect"].get<std::vector<float>>();
    candy::Vec2 centre{r[0] + r[2] / 2, r[1] + r[3] / 2};

    game.tap({0.04f, 0.29f});  // Play
    ASSERT_TRUE(game.run_until([&] { return game.find("main").child(1).active_self(); }, 1.0f));
    const auto& ui = game.engine().draw_list().ui;
    // Gives the first entry drawn for a path, or end() when it is not drawn. Entries are in
    // drawing order, so a smaller iterator means drawn earlier and lying underneath.
    auto at = [&](const std::string& path) {
        return std::find_if(ui.begin(), ui.end(), [&](const auto& d) { return d.object == path; });
    };
    // Must be checked before the comparisons below: if the panel were not drawn, its iterator
    // would be end(), and each drawn button would pass as lying before it.
    ASSERT_NE(at("main/loadingpanel/loadingbg"), ui.end());
    for (const char* button : {"rewarded", "Parents"}) {  // drawn first, so under it
        ASSERT_NE(at(button), ui.end()) << button;
        EXPECT_LT(at(button), at("main/loadingpanel/loadingbg")) << button;
    }

    // Presses where the gift button was measured before Play was tapped; the half second after the
    // release leaves time for an ad to open if the tap got through.
    game.headless().press_screen(centre);  // the reference layout is the screen here
    game.step();
    game.release();
    game.run_seconds(0.5f);
    Simulation& sim = *Simulation::of(game.engine());
    EXPECT_EQ(sim.showing(), std::nullopt);
    // The counts also catch an ad that opened and closed again before `showing` was read.
    for (AdKind k : {AdKind::PrimaryRewarded, AdKind::SecondaryRewarded, AdKind::Video})
        EXPECT_EQ(sim.shown_count(k), 0) << candy::ads::kind_name(k);
}

// A store's programme for families asks that every ad request carry its three tags, whichever
// provider takes it: played on the main page, the gift box's video included, every load any
// network or the video service was asked for is logged with all three, and the dump's last
// request of each kind asked for has them.
TEST(AdsInTheGame, EveryRequestOfEveryProviderCarriesTheFamiliesTags)
{
    // Has to match the end of the log line word for word, as it is searched for as part of the
    // message below.
    const std::string tags = "child-directed, under the age of consent, max ad content rating G";
    const nlohmann::json tagged = {
        {"child_directed", true}, {"under_age_of_consent", true}, {"max_ad_content_rating", "G"}};
    // `ads` decides which providers can fill, and `serves_the_gift` is the kind that must then be
    // on screen. The second case turns off both networks' rewarded ads, leaving the video service.
    struct Case {
        const char* what;
        nlohmann::json ads;
        AdKind serves_the_gift;
    } cases[] = {
        {"the secondary network fills", {}, AdKind::SecondaryRewarded},
        {"only the video service fills",
         {{"primary", {{"rewarded", {{"fill", false}}}}},
          {"secondary", {{"rewarded", {{"fill", false}}}}}},
         AdKind::Video},
    };
    for (const Case& c : cases) {
        candy::test::GameFixture game(options(c.ads));
        candy::test::open_main_page(game);
        Simulation& sim = *Simulation::of(game.engine());
        AdFacade::require_instance().show_mediation_banner(AdFacade::BottomSmart);
        game.run_seconds(2.0f);  // the gift box's own loads, a second after it starts
        auto r = game.find("rewarded").require<candy::UIImage>().dump_state()["rect"];
        game.headless().press_screen(
            {r[0].get<float>() + r[2].get<float>() / 2, r[1].get<float>() + r[3].get<float>() / 2});
        // A frame runs between press and release, so that the game sees the button held before it
        // is let go.
        game.step();
        game.headless().release();
        game.run_seconds(0.5f);
        // The tap on the gift box leads to the grown-ups' gate, which must be answered before a
        // video can show.
        ASSERT_TRUE(candy::grown_up_gate(game.engine())->script("answer")) << c.what;
        ASSERT_TRUE(game.run_until([&] { return sim.showing().has_value(); }, 8.0f)) << c.what;
        EXPECT_EQ(sim.showing(), c.serves_the_gift) << c.what;

        const nlohmann::json requests = sim.state()["requests"];
        // The cast relies on the values of AdKind running from 0 to kAdKinds - 1 without a gap.
        for (int i = 0; i < candy::ads::kAdKinds; ++i) {
            const auto kind = static_cast<AdKind>(i);
            const std::string name = candy::ads::kind_name(kind);
            const int asked = sim.loads_requested(kind);
            // Compares tagged lines with loads asked for, so one request lacking a tag is enough
            // to fail: two loads with one tagged line give 1 against 2.
            EXPECT_EQ(game.log().count("ad request: " + name + ", " + tags),
                      static_cast<std::size_t>(asked))
                << c.what << ": " << name;
            // `requests` is const, and reading a missing key of a const json is not allowed, so
            // each kind needs an entry, null when it was never asked for.
            EXPECT_EQ(requests[name], asked ? tagged : nlohmann::json(nullptr))
                << c.what << ": " << name;
        }
        // Without this the checks above could pass on nothing, since a kind never asked for
        // matches with 0 lines and null.
        for (AdKind k : {AdKind::SecondaryBanner, AdKind::SecondaryInterstitial, c.serves_the_gift})
            EXPECT_GT(sim.loads_requested(k), 0) << c.what << ": " << candy::ads::kind_name(k);
    }
}
