// The ads object as the game holds it: on the splash scene, kept across every scene load.
#include "ads/AdsManager.hpp"
#include "ads/OrvaneAds.hpp"
#include "platform/ads/simulation.hpp"
#include "support/game.hpp"

#include <gtest/gtest.h>

using candy::ads::AdKind;
using candy::ads::Simulation;

namespace {

candy::test::GameOptions options(nlohmann::json ads)
{
    candy::test::GameOptions o;
    o.ads = std::move(ads);
    return o;
}

}  // namespace

TEST(AdsInTheGame, TheSplashsAdsObjectServesTheWholeRun)
{
    candy::test::GameFixture game(options({{"manual", true}}));
    game.start("splash");
    game.step();
    OrvaneAds* facade = OrvaneAds::instance();
    ASSERT_NE(facade, nullptr);
    EXPECT_FALSE(OrvaneAds::app_id.empty());
    EXPECT_FALSE(OrvaneAds::interstatial_id.empty());
    Simulation& sim = *Simulation::of(game.engine());

    ASSERT_TRUE(game.run_until_scene("mainpage"));
    game.step();
    EXPECT_EQ(OrvaneAds::instance(), facade);
    EXPECT_EQ(&facade->object(), game.world().find("ads"));
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryInterstitial), 1);  // started once
    EXPECT_EQ(sim.state()["banner_shown"], false);

    facade->ShowBanner(OrvaneAds::BottomCenter);
    sim.load_now(AdKind::PrimaryBanner);
    game.step();
    EXPECT_EQ(sim.state()["banner_shown"], true);
    game.world().load_scene("mainpage");  // the main page hides the banner when it starts
    game.run_frames(2);
    EXPECT_EQ(OrvaneAds::instance(), facade);
    EXPECT_EQ(sim.state()["banner_shown"], false);
}

TEST(AdsInTheGame, ANewRunStartsWithAFreshFacadeAndManager)
{
    for (int run = 0; run < 2; ++run) {
        candy::test::GameFixture game(
            options({{"primary", {{"interstitial", {{"latency", 0.2}}}}}}));
        game.start("splash");
        game.run_seconds(0.5f);
        ASSERT_NE(OrvaneAds::instance(), nullptr) << run;
        ASSERT_NE(AdsManager::instance(), nullptr) << run;
        EXPECT_EQ(game.log().count("HandleAdLoaded event received"), 1u) << run;
    }
    EXPECT_EQ(OrvaneAds::instance(), nullptr);
    EXPECT_EQ(AdsManager::instance(), nullptr);
    EXPECT_FALSE(AdsManager::interstitial);
}
