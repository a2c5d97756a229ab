/*
 * Checks start-up one step after the ads object is added: both interstitials and the primary
 * banner are requested once, the primary rewarded ad not at all. Loads the test then triggers must
 * reach the handlers, seen through their log lines.
 */
#include "ads/ads_world.hpp"

using namespace ads_test;

TEST(AdsManagerStartUp, RunsEveryStepAndReportsThroughTheHandlers)
{
    AdsWorld w;
    w.add_ads_object();
    w.step();
    auto& sim = w.sim();
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryInterstitial), 1);
    EXPECT_EQ(sim.loads_requested(AdKind::SecondaryInterstitial), 1);
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryBanner), 1);
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryRewarded), 0);
    EXPECT_TRUE(AdsManager::rewardBasedVideo);
    w.load(AdKind::PrimaryInterstitial);
    w.load(AdKind::SecondaryInterstitial);
    // Two loads came in, yet each line is expected once: a handler run for both would fail here.
    EXPECT_EQ(w.count("HandleAdLoaded event received"), 1u);
    EXPECT_EQ(w.count("Interstitial ad loaded."), 1u);
    EXPECT_TRUE(AdsManager::interstitial->is_loaded());
}
