// The facade and the ad manager against the simulated providers. Loads wait for load_now /
// fail_now, so each test says when the network answers.
#include "ads/ads_world.hpp"

#include <nlohmann/json.hpp>

#include <thread>

using namespace ads_test;

namespace {

// The ads object after its start-up, with the start-up's loads answered as the test wants.
struct Started {
    AdsWorld w;
    // Start-up runs in this one frame and leaves a primary banner, a primary interstitial and a
    // secondary interstitial requested. Under the manual setting they stay pending until a test
    // settles them, so later request counts begin at 1 for these kinds and at 0 for the primary
    // rewarded video.
    explicit Started(nlohmann::json config = {{"manual", true}}, Ids ids = {})
        : w(std::move(config))
    {
        w.add_ads_object(ids);
        w.step();
    }
    AdFacade& ads() { return AdFacade::require_instance(); }
};

// What the manager asked for; where a banner lies on the screen is the simulation's own
// business, tested with it.
nlohmann::json banners(AdsWorld& w)
{
    // A copy of the list, so erasing the rectangles leaves the simulation's state alone. Tests
    // compare the whole array: an extra banner fails them as surely as a missing one, and an empty
    // array means nothing is visible.
    nlohmann::json out = w.sim().state()["banners"];
    for (auto& b : out) b.erase("rect");
    return out;
}

// The list banners() gives for exactly one visible banner. For example, banner("primary",
// "bottom", "standard") is an array of one object with those three values.
nlohmann::json banner(const std::string& network, const std::string& position,
                      const std::string& size)
{
    return nlohmann::json::array({{{"network", network}, {"position", position}, {"size", size}}});
}

}  // namespace

// [SECTION] Start-up and the ads object

TEST(AdsStartUp, RunsEveryStepAndTheDefaultBannerStaysHidden)
{
    Started s;
    auto& sim = s.w.sim();
    EXPECT_EQ(sim.state()["primary_initialized"], true);
    EXPECT_EQ(sim.state()["video_initialized"], true);
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryInterstitial), 1);
    EXPECT_EQ(sim.loads_requested(AdKind::SecondaryInterstitial), 1);
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryBanner), 1);
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryRewarded), 0);  // the button asks first
    // The video object exists from start-up although no load has been requested for it. An
    // assertion, because a null pointer here would undermine every rewarded-video path.
    ASSERT_TRUE(AdsManager::primary_video);

    // All three loads succeed, yet the banner list below stays empty: a banner that was hidden
    // while loading does not appear when its load completes.
    s.w.load(AdKind::PrimaryBanner);
    s.w.load(AdKind::PrimaryInterstitial);
    s.w.load(AdKind::SecondaryInterstitial);
    EXPECT_EQ(banners(s.w), nlohmann::json::array());
    // The primary banner and the primary interstitial have both loaded by now, yet the line is
    // counted once, so only one of the two loads is logged under it.
    EXPECT_EQ(s.w.count("HandleAdLoaded event received"), 1u);
    EXPECT_EQ(s.w.count("Interstitial ad loaded."), 1u);
    EXPECT_TRUE(AdsManager::primary_interstitial->is_loaded());
    EXPECT_TRUE(AdsManager::instance()->secondary_interstitial_loaded);
}

TEST(AdsStartUp, EmptyIdsStillRunEveryStepAndTheFailuresComeBackThroughTheHandlers)
{
    // No manual setting here: the interstitials answer by themselves after a latency of 0.1,
    // inside the 0.2 seconds run below.
    Started s({{"primary", {{"interstitial", {{"latency", 0.1}}}}},
               {"secondary", {{"interstitial", {{"latency", 0.1}}}}}},
              Ids{"", "", "", "", "", "", "", ""});
    s.w.run_seconds(0.2f);
    // Exactly one failure of each interstitial, because the retry waits five seconds and this run
    // lasts a fraction of one.
    EXPECT_EQ(s.w.count("HandleFailedToReceiveAd event received with message: "
                        "Invalid request: the ad unit id is empty"),
              1u);
    EXPECT_EQ(
        s.w.count(
            "Interstitial ad failed to load with error: Invalid request: the ad unit id is empty"),
        1u);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryBanner), 1);
}

TEST(AdsStartUp, ADuplicateAdsObjectIsRemovedAndTheFirstKeepsServing)
{
    Started s;
    // Both pointers are taken before the duplicate exists, so the checks below compare identity
    // and would notice a replacement of the same type.
    AdFacade* first = AdFacade::instance();
    AdsManager* first_manager = AdsManager::instance();
    Ids later;
    later.banner = "later-banner";
    candy::GameObject& dup = s.w.add_ads_object(later, "ads (later scene)");
    // The duplicate is marked destroyed as soon as it is activated and leaves the world in the
    // next step. The reference is therefore read before that step, and the later check looks the
    // object up by name instead.
    EXPECT_TRUE(dup.destroyed());
    s.w.step();
    EXPECT_EQ(s.w.world().find("ads (later scene)"), nullptr);
    EXPECT_EQ(AdFacade::instance(), first);
    EXPECT_EQ(AdsManager::instance(), first_manager);
    EXPECT_EQ(AdFacade::banner_id, "later-banner");  // the ids of the facade created last
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryInterstitial), 1);  // no second start-up

    // The default banner's load from start-up is still pending here. The new request takes its
    // place, so settling the pending loads must put one banner on the screen, not two.
    s.ads().show_banner(AdFacade::BottomCenter);
    s.w.load(AdKind::PrimaryBanner);
    EXPECT_EQ(banners(s.w), banner("primary", "bottom", "standard"));
}

// What a store's programme for families asks of every ad request, as the network, the log and
// the dump see it.
TEST(AdsStartUp, EveryRequestIsForChildrenAndRatedGAtMost)
{
    Started s;
    s.ads().show_banner(AdFacade::BottomCenter);
    // Start-up has already requested the interstitial and a banner; the rewarded video has to be
    // asked for explicitly, or last_request() would have nothing for the third kind in the loop.
    AdsManager::instance()->load_rewarded_video();
    const nlohmann::json requests = s.w.sim().state()["requests"];
    for (AdKind k : {AdKind::PrimaryBanner, AdKind::PrimaryInterstitial, AdKind::PrimaryRewarded}) {
        const std::string kind = candy::ads::kind_name(k);
        const auto request = s.w.sim().last_request(k);
        ASSERT_TRUE(request) << kind;
        EXPECT_TRUE(request->child_directed) << kind;
        EXPECT_TRUE(request->under_age_of_consent) << kind;
        EXPECT_EQ(request->max_content_rating, candy::ads::ContentRating::G) << kind;
        EXPECT_EQ(requests[kind], (nlohmann::json{{"child_directed", true},
                                                  {"under_age_of_consent", true},
                                                  {"max_ad_content_rating", "G"}}));
        // At least one rather than exactly one: the banner has been requested twice by now, once
        // at start-up and once by show_banner().
        EXPECT_GE(s.w.count("ad request: " + kind +
                            ", child-directed, under the age of consent, max ad content rating G"),
                  1u);
    }
}

TEST(AdsStartUp, APrimaryEventFromTheNetworksThreadRunsOnTheMainLoop)
{
    Started s;
    // A default-constructed id stands for no thread at all, so the comparison below also fails if
    // the handler never runs.
    std::thread::id ran_on;
    AdsManager::primary_interstitial->on(
        candy::ads::AdEvent::Loaded,
        [&](const void*, const candy::ads::AdEventData&) { ran_on = std::this_thread::get_id(); });
    s.w.load(AdKind::PrimaryInterstitial);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    // The two checks belong together. The simulation's primary network has a thread of its own, so
    // a handler seen on the test's thread proves that the event was handed over to the main loop
    // and not called directly.
    EXPECT_NE(s.w.sim().primary_thread(), std::this_thread::get_id());
}

// [SECTION] Banners

TEST(AdsBanners, EachPositionRequestsItsBanner)
{
    // The positions are given as bare numbers, so changing the order of the enumerators in
    // BannerPosition breaks this test even if every named use still compiles.
    struct Case {
        int pos;
        const char* position;
        const char* size;
    };
    const Case cases[] = {{0, "top", "smart"},
                          {1, "bottom", "smart"},
                          {2, "top-left", "standard"},
                          {3, "top", "standard"},
                          {4, "top-right", "standard"},
                          {5, "bottom-left", "standard"},
                          {6, "bottom-right", "standard"},
                          {7, "bottom", "standard"}};
    // One world serves all eight rows on purpose of the comparison: each pass expects exactly one
    // banner, so it also checks that the banner of the pass before has gone.
    Started s;
    for (const Case& c : cases) {
        s.ads().show_banner(static_cast<AdFacade::BannerPosition>(c.pos));
        s.w.load(AdKind::PrimaryBanner);
        EXPECT_EQ(banners(s.w), banner("primary", c.position, c.size)) << "position " << c.pos;
    }
}

TEST(AdsBanners, ANumberOutsideThePositionsRemovesTheSecondaryBannerAndKeepsThePrimary)
{
    // The values just outside 0 to 7, one on each side. Each gets a new world, because the log
    // line and the requests are counted from the start.
    for (int pos : {8, -1}) {
        Started s;
        s.ads().show_banner(AdFacade::BottomCenter);
        s.w.load(AdKind::PrimaryBanner);
        AdsManager::instance()->secondary_banner_top();
        s.w.load(AdKind::SecondaryBanner);
        // The precondition for the rest: asking the manager for a secondary banner leaves the
        // primary one on the screen, so there are two to tell apart.
        ASSERT_EQ(banners(s.w).size(), 2u);

        s.ads().show_banner(static_cast<AdFacade::BannerPosition>(pos));
        s.w.step();
        EXPECT_EQ(s.w.count("Default Banner"), 1u) << pos;
        EXPECT_EQ(banners(s.w), banner("primary", "bottom", "standard")) << pos;
        // Two requests are the default banner at start-up and the BottomCenter one. A third would
        // mean that the unknown position had asked for a banner as well.
        EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryBanner), 2) << pos;
    }
}

TEST(AdsBanners, ANewBannerReplacesTheShownOneWhichIsDestroyed)
{
    Started s;
    s.ads().show_banner(AdFacade::TopSmart);
    s.w.load(AdKind::PrimaryBanner);
    // A weak pointer, because a shared one held by the test would itself keep the old banner alive
    // and expired() could never become true.
    std::weak_ptr<candy::ads::PrimaryBanner> top = AdsManager::primary_banner;
    s.ads().show_banner(AdFacade::BottomCenter);
    // No step lies between the call and this check, so the old banner has to be removed inside
    // show_banner() itself, before its successor has loaded.
    EXPECT_EQ(banners(s.w), nlohmann::json::array());  // the top one is gone at once
    EXPECT_TRUE(top.expired());                        // and released, not kept hidden
    s.w.load(AdKind::PrimaryBanner);
    EXPECT_EQ(banners(s.w), banner("primary", "bottom", "standard"));

    // Asking for the position already shown is not a shortcut: it replaces the banner and loads
    // again. That makes four requests: the default one, TopSmart, and BottomCenter twice.
    s.ads().show_banner(AdFacade::BottomCenter);
    s.w.load(AdKind::PrimaryBanner);
    EXPECT_EQ(banners(s.w), banner("primary", "bottom", "standard"));
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryBanner), 4);
}

TEST(AdsBanners, HidingBeforeAnyBannerDoesNothingAndHidingAfterHides)
{
    // Not a Started, whose constructor has already run the start-up frame. Here the facade is live
    // as soon as the object is activated, while the manager has no banner until the step below.
    AdsWorld w(nlohmann::json{{"manual", true}});
    w.add_ads_object();
    AdFacade::require_instance().hide_banner();  // before start-up: no banner yet
    AdFacade::require_instance().hide_all_banners();
    w.step();
    AdFacade::require_instance().show_banner(AdFacade::BottomCenter);
    w.load(AdKind::PrimaryBanner);
    AdFacade::require_instance().hide_banner();
    EXPECT_EQ(banners(w), nlohmann::json::array());
}

TEST(AdsBanners, MediationBannerHidesThePrimaryAndAnswersOnlyTheSmartPositions)
{
    Started s;
    s.ads().show_banner(AdFacade::BottomCenter);
    s.w.load(AdKind::PrimaryBanner);
    // TopLeft is not a smart position: the primary banner is hidden all the same and no secondary
    // one is requested, so the screen is left without a banner.
    s.ads().show_mediation_banner(AdFacade::TopLeft);
    s.w.step();
    EXPECT_EQ(s.w.count("Default Mediation Banner"), 1u);
    EXPECT_EQ(banners(s.w), nlohmann::json::array());
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::SecondaryBanner), 0);

    s.ads().show_mediation_banner(AdFacade::BottomSmart);
    s.w.load(AdKind::SecondaryBanner);
    // load() has already run one frame for the load's own report; this further frame gives the
    // impression time to be reported.
    s.w.step();
    EXPECT_EQ(banners(s.w), banner("secondary", "bottom", "50"));
    EXPECT_EQ(s.w.count("Banner loaded."), 1u);
    EXPECT_EQ(s.w.count("Banner logged impression."), 1u);
}

TEST(AdsBanners, AFailedSecondaryBannerIsLoggedAndNeitherRetriedNorReplaced)
{
    Started s;
    AdsManager::instance()->secondary_banner_bottom();
    s.w.fail(AdKind::SecondaryBanner, "No fill");
    EXPECT_EQ(s.w.count("Banner failed to load with error: No fill"), 1u);
    // Six seconds outlast the five-second wait after which a failed interstitial is requested
    // again, so a retry of the same kind would show up in the count.
    s.w.run_seconds(6);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::SecondaryBanner), 1);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryBanner), 1);  // only the default one
    EXPECT_EQ(banners(s.w), nlohmann::json::array());
}

TEST(AdsBanners, ASecondRequestWhileTheFirstLoadsShowsOnlyTheNewer)
{
    Started s;
    AdsManager::instance()->secondary_banner_top();
    AdsManager::instance()->secondary_banner_bottom();
    // Both requests were made before any answer. The single log line shows that the abandoned
    // first banner reports nothing, and the banner list shows that it does not appear beside the
    // second.
    s.w.load(AdKind::SecondaryBanner);
    EXPECT_EQ(s.w.count("Banner loaded."), 1u);
    EXPECT_EQ(banners(s.w), banner("secondary", "bottom", "50"));
}

// [SECTION] Primary interstitial

TEST(AdsInterstitial, AFailureOnlineRetriesAfterFiveSeconds)
{
    Started s;
    s.w.fail(AdKind::PrimaryInterstitial, "No fill");
    EXPECT_EQ(s.w.count("HandleFailedToReceiveAd event received with message: No fill"), 1u);
    // The two runs straddle the five seconds: after 4.9 nothing has been requested yet, and 0.2
    // more make 5.1, by which time the second load is out.
    s.w.run_seconds(4.9f);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryInterstitial), 1);
    s.w.run_seconds(0.2f);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryInterstitial), 2);
    EXPECT_EQ(s.w.sim().pending_loads(AdKind::PrimaryInterstitial), 1u);
}

TEST(AdsInterstitial, AFailureOfflineIsLoggedOnceAndNeverRetried)
{
    Started s;
    // The connection has to drop before the failure is reported, since that is when the retry is
    // decided. Coming back online afterwards does not make up for it, even after seven seconds.
    s.w.set_online(false);
    s.w.fail(AdKind::PrimaryInterstitial, "Network Error");
    s.w.set_online(true);
    s.w.run_seconds(7);
    EXPECT_EQ(s.w.count("HandleFailedToReceiveAd event received with message: Network Error"), 1u);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryInterstitial), 1);
    // With no retry there is nothing to show, and the manager stays without a loaded interstitial.
    s.ads().show_interstitial();
    EXPECT_EQ(s.w.sim().shown_count(AdKind::PrimaryInterstitial), 0);
}

TEST(AdsInterstitial, AShowReloadsASecondLaterAndASecondShowFindsNothing)
{
    Started s;
    s.ads().show_interstitial();  // nothing loaded: ignored
    EXPECT_EQ(s.w.sim().shown_count(AdKind::PrimaryInterstitial), 0);
    s.w.load(AdKind::PrimaryInterstitial);
    s.ads().show_interstitial();
    s.w.step();
    // The interstitial just shown is used up, and its replacement is not requested until a second
    // after the show, so this call has nothing to present and the count stays at one.
    s.ads().show_interstitial();
    EXPECT_EQ(s.w.sim().shown_count(AdKind::PrimaryInterstitial), 1);
    EXPECT_EQ(s.w.sim().showing(), AdKind::PrimaryInterstitial);
    EXPECT_EQ(s.w.count("HandleAdOpened event received"), 1u);
    s.w.run_seconds(1.0f);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryInterstitial), 2);
}

TEST(AdsInterstitial, AReplacedInterstitialStillReportsItsClose)
{
    Started s;
    s.w.load(AdKind::PrimaryInterstitial);
    s.ads().show_interstitial();
    // Long enough for the one-second reload, so the manager's pointer now refers to the next
    // interstitial while the first is still on the screen. Its handlers have to outlive that
    // exchange for the close to be logged.
    s.w.run_seconds(1.1f);  // replaced by the next one meanwhile
    ASSERT_EQ(s.w.sim().loads_requested(AdKind::PrimaryInterstitial), 2);
    EXPECT_TRUE(s.w.sim().close_shown());
    s.w.step();
    EXPECT_EQ(s.w.count("HandleAdClosed event received"), 1u);
}

// [SECTION] Primary rewarded video

TEST(AdsRewarded, ShowWithNothingLoadedDoesNothingAndRequestsNothing)
{
    Started s;
    // The request for the next video belongs to a successful show. A call with nothing loaded must
    // not start a load as a side effect.
    s.ads().show_rewarded_video();
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryRewarded), 0);
    EXPECT_FALSE(AdsManager::instance()->rewarded_video_loaded());
}

TEST(AdsRewarded, HandlersAreAttachedOnceAndAShowRequestsTheNextInTheSameCall)
{
    Started s;
    AdsManager& m = *AdsManager::instance();
    m.load_rewarded_video();
    // The second call must not attach a second set of handlers to the shared video, or the single
    // load below would be logged twice.
    m.load_rewarded_video();
    s.w.load(AdKind::PrimaryRewarded);
    EXPECT_EQ(s.w.count("HandleRewardBasedVideoLoaded event received"), 1u);
    EXPECT_TRUE(m.rewarded_video_loaded());
    // Taken as a starting point, so the check does not depend on how many requests the two calls
    // above made.
    int before = s.w.sim().loads_requested(AdKind::PrimaryRewarded);
    s.ads().show_rewarded_video();
    EXPECT_EQ(s.w.sim().shown_count(AdKind::PrimaryRewarded), 1);
    // Checked before any step: the next request goes out within the show itself, whereas the
    // opened and started events are logged in the frame after it.
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryRewarded), before + 1);
    s.w.step();
    EXPECT_EQ(s.w.count("HandleRewardBasedVideoOpened event received"), 1u);
    EXPECT_EQ(s.w.count("HandleRewardBasedVideoStarted event received"), 1u);
}

TEST(AdsRewarded, TheRewardIsLoggedWithItsAmountInPlainDecimals)
{
    struct Case {
        double amount;
        const char* line;
    };
    // The rows fix the number format: 10 has no decimal point, 0.1 has no rounding tail, and 1e20
    // goes over to an exponent instead of a row of zeros.
    for (Case c : {Case{2.5, "HandleRewardBasedVideoRewarded event received for 2.5 coins"},
                   Case{10, "HandleRewardBasedVideoRewarded event received for 10 coins"},
                   Case{0.1, "HandleRewardBasedVideoRewarded event received for 0.1 coins"},
                   Case{1e20, "HandleRewardBasedVideoRewarded event received for 1e+20 coins"}}) {
        // A new world for each amount, as the reward is part of the configuration. The video lasts
        // 0.5 seconds, so the 0.6 seconds run below reach its reward.
        Started s({{"manual", true},
                   {"video_seconds", 0.5},
                   {"reward", {{"type", "coins"}, {"amount", c.amount}}}});
        AdsManager::instance()->load_rewarded_video();
        s.w.load(AdKind::PrimaryRewarded);
        s.ads().show_rewarded_video();
        s.w.run_seconds(0.6f);
        EXPECT_EQ(s.w.count(c.line), 1u) << c.amount;
    }
}

TEST(AdsRewarded, EveryFailureStartsTheNextLoadAtOnceEvenOffline)
{
    Started s;
    s.w.set_online(false);
    AdsManager::instance()->load_rewarded_video();
    // The load above is request 1, and each failure adds one within the frame that reports it:
    // after the third failure there are four requests, with one pending. Unlike the interstitials,
    // this path has no wait and no check of the connection.
    for (int i = 1; i <= 3; ++i) {
        s.w.fail(AdKind::PrimaryRewarded, "Network Error");
        EXPECT_EQ(s.w.sim().loads_requested(AdKind::PrimaryRewarded), i + 1);
        EXPECT_EQ(s.w.sim().pending_loads(AdKind::PrimaryRewarded), 1u);
    }
    EXPECT_EQ(
        s.w.count("HandleRewardBasedVideoFailedToLoad event received with message: Network Error"),
        3u);
}

// [SECTION] Secondary interstitial and mediation

TEST(AdsMediation, TheSecondaryComesFirstThenThePrimaryThenTheVideoService)
{
    Started s;
    s.w.load(AdKind::PrimaryInterstitial);
    s.w.load(AdKind::SecondaryInterstitial);
    auto& sim = s.w.sim();

    s.ads().show_mediation_interstitial();
    EXPECT_EQ(sim.shown_count(AdKind::SecondaryInterstitial), 1);
    EXPECT_TRUE(AdsManager::primary_interstitial->is_loaded());  // kept for the next call
    s.ads().show_mediation_interstitial();
    EXPECT_EQ(sim.shown_count(AdKind::PrimaryInterstitial), 1);

    // The secondary's replacement was requested at its show but is still unanswered, and the
    // primary's waits for its second to pass, so both are out of the running here.
    s.ads().show_mediation_interstitial();  // neither loaded, the service not ready
    EXPECT_EQ(sim.shown_count(AdKind::Video), 0);
    s.w.load(AdKind::Video);
    s.ads().show_mediation_interstitial();
    EXPECT_EQ(sim.shown_count(AdKind::Video), 1);
    // The second after which the primary interstitial is requested again. Each network then stands
    // at two requests: the one from start-up and one replacement.
    s.w.run_seconds(1.0f);
    EXPECT_EQ(sim.loads_requested(AdKind::SecondaryInterstitial), 2);
    EXPECT_EQ(sim.loads_requested(AdKind::PrimaryInterstitial), 2);
}

TEST(AdsMediation, ClosingTheShownSecondaryInterstitialDisposesOnlyIt)
{
    Started s;
    s.w.load(AdKind::SecondaryInterstitial);
    // The manager drops this pointer when it requests the replacement, so the test keeps its own
    // to be able to ask later whether the shown ad was disposed.
    std::shared_ptr<candy::ads::SecondaryInterstitial> shown =
        AdsManager::instance()->secondary_interstitial;
    AdsManager::instance()->show_secondary_interstitial();
    // secondary_interstitial_loaded is false now
    AdsManager::instance()->show_secondary_interstitial();
    EXPECT_EQ(s.w.sim().shown_count(AdKind::SecondaryInterstitial), 1);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::SecondaryInterstitial),
              2);  // the replacement, at once

    // Taken before the close, since the danger is a close handler that disposes whatever the
    // manager holds at that moment instead of the ad that was closed.
    auto replacement = AdsManager::instance()->secondary_interstitial;
    s.w.sim().close_shown();
    s.w.step();
    EXPECT_EQ(s.w.count("Interstitial ad did close."), 1u);
    EXPECT_TRUE(shown->disposed());
    EXPECT_FALSE(replacement->disposed());
    // Loading and showing the replacement proves that it still works after the other ad's close,
    // beyond its not being marked as disposed.
    s.w.load(AdKind::SecondaryInterstitial);
    AdsManager::instance()->show_secondary_interstitial();
    EXPECT_EQ(s.w.sim().shown_count(AdKind::SecondaryInterstitial), 2);
}

TEST(AdsMediation, AFailedSecondaryInterstitialIsDisposedAndRetriedWhileOnline)
{
    Started s;
    std::shared_ptr<candy::ads::SecondaryInterstitial> failed =
        AdsManager::instance()->secondary_interstitial;
    s.w.fail(AdKind::SecondaryInterstitial, "No fill");
    EXPECT_EQ(s.w.count("Interstitial ad failed to load with error: No fill"), 1u);
    EXPECT_TRUE(failed->disposed());
    s.w.run_seconds(5.1f);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::SecondaryInterstitial), 2);

    s.w.set_online(false);
    // This fails the retry that was requested while online. Offline no further one follows, so the
    // count stays at two after six seconds.
    s.w.fail(AdKind::SecondaryInterstitial, "Network Error");
    s.w.run_seconds(6);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::SecondaryInterstitial), 2);
}

// [SECTION] Reports after the manager has gone

// The manager's handlers stay on the shared rewarded video (a button holds it on), and a
// secondary ad it asked for goes on loading on the ads object. Their reports must then find no
// manager and do nothing: no log line, no retry, and, under ASan, no read of the freed manager.
TEST(AdsManagerGone, ReportsThatArriveAfterItAreDropped)
{
    Started s;
    std::shared_ptr<candy::ads::PrimaryRewardedVideo> held = AdsManager::primary_video;
    // This call attaches the manager's handlers to the shared video; without it there would be no
    // late report for the test to drop.
    AdsManager::instance()->load_rewarded_video();
    candy::GameObject& ads = *s.w.world().find("ads");
    // Removes the component alone. The object has to survive, as the assertions below check,
    // because the secondary interstitial requested at start-up goes on loading on it.
    ads.remove(ads.require<AdsManager>());
    s.w.step();
    ASSERT_EQ(AdsManager::instance(), nullptr);
    ASSERT_FALSE(ads.destroyed());

    s.w.load(AdKind::PrimaryRewarded);
    s.w.fail(AdKind::SecondaryInterstitial, "No fill");
    // Longer than the five-second retry, so a retry started by the orphaned failure would raise
    // the request count above start-up's one.
    s.w.run_seconds(6.0f);
    EXPECT_EQ(s.w.count("HandleRewardBasedVideoLoaded event received"), 0u);
    EXPECT_EQ(s.w.count("Interstitial ad failed to load with error: No fill"), 0u);
    EXPECT_EQ(s.w.sim().loads_requested(AdKind::SecondaryInterstitial), 1);
}
