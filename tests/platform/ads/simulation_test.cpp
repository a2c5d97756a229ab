// The simulated ad providers, driven through their interfaces with no game code on top.
#include "platform/ads/simulation/simulation.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace candy;
using namespace candy::ads;

namespace {

// No art, no sounds, no scene files: the simulation needs none of them.
const std::filesystem::path kNoAssets = "/nonexistent/candy-adsim-test-assets";

// Owns one engine with the ad simulation installed and the headless driver that moves its frames.
// Each test builds its own, so clock, reachability and waiting loads begin fresh. Ads take no step
// forward until run() or step() is called, which lets a test arrange several things before any
// result can arrive.
class Sim {
public:
    // A configuration that the installer rejects throws InputError out of this constructor, so
    // tests of bad settings build a bare Engine instead.
    explicit Sim(const nlohmann::json& config)
    {
        EngineOptions eo;
        eo.assets = kNoAssets;
        eo.echo_log = false;
        engine_ = std::make_unique<Engine>(eo);
        install_ad_simulation(*engine_, config);
        headless_ = std::make_unique<Headless>(*engine_);
    }
    ~Sim()
    {
        // The driver was built on a reference to the engine, so it has to go while the engine
        // still stands.
        headless_.reset();
        engine_.reset();
    }
    Engine& engine() { return *engine_; }
    Headless& headless() { return *headless_; }
    Providers& p() { return providers(engine_->world()); }
    // Dereferences the lookup directly. That holds because the constructor installs the simulation
    // before anything can call this.
    Simulation& sim() { return *Simulation::of(*engine_); }
    void run(float seconds) { headless_->run_seconds(seconds); }
    void step() { headless_->step(); }

    // An interstitial whose events are written down as "loaded" / "failed: message" / ...
    std::shared_ptr<PrimaryInterstitial> interstitial(std::vector<std::string>& events)
    {
        // The listeners keep a reference to `events`, not a copy, so the vector must stay alive
        // for as long as frames may still deliver something to this ad. One vector can serve
        // several ads, which then write into it in order of arrival.
        auto ad = p().primary->create_interstitial("unit");
        ad->on(AdEvent::Loaded,
               [&events](const void*, const AdEventData&) { events.push_back("loaded"); });
        // The message goes into the entry, so one string comparison checks both the outcome and
        // its reason.
        ad->on(AdEvent::FailedToLoad, [&events](const void*, const AdEventData& d) {
            events.push_back("failed: " + d.message);
        });
        ad->on(AdEvent::Closed,
               [&events](const void*, const AdEventData&) { events.push_back("closed"); });
        return ad;
    }

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Headless> headless_;
};

}  // namespace

// The two refusals that need no network answer, offline and an empty unit id, are held to the same
// wait as a fill: nothing may be reported before the latency is over.
TEST(AdSimulation, ALoadSettlesAfterItsLatencyByFillReachabilityAndUnitId)
{
    struct Case {
        const char* what;
        nlohmann::json config;
        bool online;
        const char* unit;
        std::string expected;
    };
    const Case cases[] = {
        {"fill", {{"primary", {{"interstitial", {{"latency", 0.5}}}}}}, true, "unit", "loaded"},
        {"no fill",
         {{"primary",
           {{"interstitial",
             {{"latency", 0.5}, {"fill", false}, {"message", "Nothing to show"}}}}}},
         true,
         "unit",
         "failed: Nothing to show"},
        {"offline",
         {{"primary", {{"interstitial", {{"latency", 0.5}}}}}},
         false,
         "unit",
         "failed: Network Error: the device is not connected"},
        {"empty unit id",
         {{"primary", {{"interstitial", {{"latency", 0.5}}}}}},
         true,
         "",
         "failed: Invalid request: the ad unit id is empty"},
    };
    for (const Case& c : cases) {
        // A new simulation for each case keeps the offline setting of one from reaching the next.
        Sim s(c.config);
        s.sim().set_reachable(c.online);
        std::vector<std::string> events;
        auto ad = s.p().primary->create_interstitial(c.unit);
        // The ad is captured by reference on purpose: a copied shared_ptr inside the ad's own
        // listener would make the ad own itself and never be freed.
        ad->on(AdEvent::Loaded, [&](const void* sender, const AdEventData&) {
            EXPECT_EQ(sender, ad.get());
            events.push_back("loaded");
        });
        ad->on(AdEvent::FailedToLoad, [&](const void*, const AdEventData& d) {
            events.push_back("failed: " + d.message);
        });
        ad->load(AdRequest::plain());
        // Stops just short of the 0.5 s latency, where an early report would show. The next run
        // brings the clock to about 0.55 s, past it.
        s.run(0.45f);
        EXPECT_TRUE(events.empty()) << c.what;
        s.run(0.1f);
        // Comparing the whole vector also rules out a second report or one of the other kind.
        EXPECT_EQ(events, std::vector<std::string>{c.expected}) << c.what;
        EXPECT_EQ(ad->is_loaded(), c.expected == "loaded") << c.what;
    }
}

TEST(AdSimulation, ASeededChanceRepeatsFromRunToRun)
{
    // Builds a whole new simulation from the seed, so that the sequence of chances starts over.
    // The 24 loads inside it then draw one after another from that same sequence.
    auto outcomes = [](std::uint32_t seed) {
        Sim s({{"seed", seed}, {"primary", {{"interstitial", {{"latency", 0}, {"fill", 0.5}}}}}});
        std::vector<std::string> events;
        for (int i = 0; i < 24; ++i) {
            auto ad = s.interstitial(events);
            ad->load(AdRequest::plain());
            // Two frames let each zero-latency load settle and be delivered before the next ad is
            // made. The size check of 24 below would catch a result that was lost or doubled.
            s.step();
            s.step();
        }
        return events;
    };
    auto a = outcomes(7);
    EXPECT_EQ(a, outcomes(7));
    EXPECT_EQ(a.size(), 24u);
    // A count strictly between 0 and 24 shows that the chance is drawn for each load, not once for
    // the run. The seed is fixed, so this cannot pass one day and fail another.
    EXPECT_NE(std::count(a.begin(), a.end(), "loaded"), 0);
    EXPECT_NE(std::count(a.begin(), a.end(), "loaded"), 24);
}

TEST(AdSimulation, ABadConfigurationNamesTheKey)
{
    // Each entry pairs a configuration with a piece of the message it must cause. Most pieces
    // start with the dotted path of the key, so a setting nested three deep, such as
    // primary.interstitial.latency, can be found from the error alone.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {{{"primary", {{"interstitial", {{"latency", -1}}}}}},
         "primary.interstitial.latency: must be"},
        {{{"primary", {{"popup", {}}}}}, "primary.popup: is not an ad kind"},
        {{{"video", {{"fill", 2}}}}, "video.fill: must be"},
        {{{"close_after", "soon"}}, "close_after: must be"},
        {{{"bannerz", true}}, "bannerz: is not a setting"},
        {nlohmann::json::array(), "must be a JSON object"},
        {{{"seed", 1.5}}, "seed: expected a whole number from 0 to 4294967295, got 1.5"},
        {{{"seed", true}}, "seed: expected a whole number from 0 to 4294967295, got true"},
        {{{"close_button", 1e20}},
         "close_button: must be a number of seconds from 0 to 3600, not 1e+20"},
        {{{"reward", {{"type", "coins"}, {"amount", true}}}},
         "reward.amount: expected a number, got true"},
        {{{"reward", {{"kind", "coins"}}}}, "reward: unknown key \"kind\""},
        {{{"primary", {{"banner", {{"showable", true}}}}}},
         "primary.banner.showable: is not a setting"},
    };
    for (const auto& [config, key] : cases) {
        EngineOptions eo;
        eo.assets = kNoAssets;
        eo.echo_log = false;
        Engine engine(eo);
        try {
            install_ad_simulation(engine, config);
            // Records the failure without leaving the loop, so one accepted configuration does not
            // hide the others.
            ADD_FAILURE() << config.dump() << " was taken";
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    // A file that is only `null` was taken silently as no settings at all.
    try {
        check_ad_config(JsonDoc::parse("null\n", "ads.json"));
        ADD_FAILURE() << "null was taken";
    } catch (const InputError& e) {
        // Compared whole, unlike the cases above, because the file name, line and column are part
        // of what is checked.
        EXPECT_STREQ(e.what(), "ads.json:1:1: must be a JSON object of ad settings, not null");
    }
    // An empty object passes where null does not: no setting is required, but the document must be
    // an object.
    EXPECT_NO_THROW(check_ad_config(JsonDoc::parse("{}", "ads.json")));
}

TEST(AdSimulation, ScriptEventsSettleLoadsCloseAdsAndCutTheNetwork)
{
    // With `manual` on, no load settles by latency, and a null `close_after` turns off closing by
    // time. Everything that happens below is therefore caused by a script event.
    Sim s({{"manual", true}, {"close_after", nullptr}});
    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    s.run(10);
    EXPECT_TRUE(events.empty());  // a manual load waits for its event

    // The event only marks the load to be settled; the listener hears of it during the following
    // frame, hence the step.
    handle_ads_event(s.engine(), {{"load_now", "primary.interstitial"}});
    s.step();
    ASSERT_EQ(events, std::vector<std::string>{"loaded"});
    ad->show();
    s.run(10);
    EXPECT_EQ(s.sim().showing(), AdKind::PrimaryInterstitial);  // stays until closed
    handle_ads_event(s.engine(), {{"close", true}});
    s.step();
    EXPECT_EQ(events.back(), "closed");

    // Reachability changes within the call itself, so both checks are made without a step between.
    handle_ads_event(s.engine(), {{"offline", true}});
    EXPECT_FALSE(s.engine().system().reachable());
    handle_ads_event(s.engine(), {{"reachability", true}});
    EXPECT_TRUE(s.engine().system().reachable());

    auto next = s.interstitial(events);
    next->load(AdRequest::plain());
    // "all" reaches every waiting load whatever its kind, and the given message replaces the
    // default one in what the listener receives.
    handle_ads_event(s.engine(), {{"fail_now", "all"}, {"message", "Try later"}});
    s.step();
    EXPECT_EQ(events.back(), "failed: Try later");
}

TEST(AdSimulation, AMalformedScriptEventIsReportedAndChangesNothing)
{
    Sim s(nlohmann::json{{"manual", true}});
    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    EXPECT_TRUE(s.engine().log().contains("ad request: primary.interstitial, plain"));
    // Taken after the load, since the request writes a log line of its own that must not count
    // towards the totals below.
    const std::size_t lines = s.engine().log().lines().size();
    // The second event holds a valid load_now beside an unknown key. The ad must still stay
    // unloaded, so an event is checked as a whole before any part of it acts.
    for (const nlohmann::json& bad : {nlohmann::json{{"load_now", "primary.popup"}},
                                      nlohmann::json{{"load_now", "all"}, {"explode", true}},
                                      nlohmann::json{{"offline", "yes"}}, nlohmann::json(42)}) {
        handle_ads_event(s.engine(), bad);
        s.step();
    }
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(s.engine().system().reachable());
    // One line for each of the four rejected events, and the frames stepped between them add none.
    EXPECT_EQ(s.engine().log().lines().size(), lines + 4);
    // A well-formed close with no ad up is not ignored silently either: it adds the fifth line.
    handle_ads_event(s.engine(), {{"close", true}});  // nothing on screen
    EXPECT_EQ(s.engine().log().lines().size(), lines + 5);
}

TEST(AdSimulation, APrimaryEventIsHandedOverFromTheNetworksOwnThread)
{
    Sim s(nlohmann::json{{"manual", true}});
    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    // Asked for before the second listener is attached, yet that listener still hears of it,
    // because delivery waits for the step.
    s.sim().load_now(AdKind::PrimaryInterstitial);
    std::thread::id ran_on;
    ad->on(AdEvent::Loaded,
           [&](const void*, const AdEventData&) { ran_on = std::this_thread::get_id(); });
    // The frame hook hands the report to the network's thread, which posts it; the hand-over
    // waits for it, so it runs at the same frame's posted-work step, on the main loop.
    s.step();
    // A default thread id equals that of no running thread, so this also fails if the listener
    // never ran.
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_NE(s.sim().primary_thread(), std::this_thread::get_id());
}

TEST(AdSimulation, FullScreenAdsShowTheirCloseButtonAfterAMomentAndATapOnItCloses)
{
    Sim s({{"manual", true}, {"close_button", 1.0}, {"close_after", nullptr}});
    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    ad->show();
    // Reads the overlay afresh on each call, so it answers for the frame stepped last. The button
    // is recognised by its "X" text.
    auto close_button = [&] {
        for (const auto& d : s.engine().draw_list().overlay)
            if (d.kind == DrawKind::UiText && d.text == "X") return true;
        return false;
    };
    s.run(0.5f);
    EXPECT_FALSE(close_button());
    s.headless().press_screen({50, 50});  // a tap beside the button closes nothing
    s.step();
    s.headless().release();
    // Together with the first half second this passes the 1.0 s set for the close button.
    s.run(0.6f);
    EXPECT_TRUE(close_button());
    EXPECT_EQ(s.sim().showing(), AdKind::PrimaryInterstitial);
    EXPECT_FALSE(s.engine().input().state().pointer_down);

    s.headless().press_screen({650, 80});
    s.step();
    EXPECT_FALSE(s.engine().input().state().pointer_down);  // the game under it never sees it
    s.headless().release();
    s.step();
    EXPECT_EQ(s.sim().showing(), std::nullopt);
    EXPECT_EQ(events.back(), "closed");
}

TEST(AdSimulation, AfterAFullScreenAdClosesTheRestOfThatTouchAndAMomentStayAwayFromTheGame)
{
    // A child's double tap on the close button: the second tap must not land on the game.
    Sim s({{"manual", true}, {"close_button", 0.0}, {"close_after", nullptr}});
    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    // The same ad object is loaded and shown again for the second half of the test. The ASSERT
    // inside leaves only this lambda, not the test around it.
    auto show = [&] {
        ad->load(AdRequest::plain());
        s.sim().load_now();
        s.step();
        ad->show();
        s.step();
        ASSERT_TRUE(s.sim().showing());
    };
    // Steps `seconds` and tells whether the game saw any edge of the pointer.
    auto game_saw_pointer = [&](float seconds) {
        bool saw = false;
        // The small slack absorbs rounding in the summed frame times: 0.4 s should be 24 steps,
        // and a sum landing just under 0.4 would otherwise add a 25th.
        for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60.0f) {
            s.step();
            const InputState& in = s.engine().input().state();
            // Collected over all frames, because a press or release edge may be visible for a
            // single frame only.
            saw = saw || in.pointer_down || in.pointer_up;
        }
        return saw;
    };

    show();
    s.headless().press_screen({650, 80});  // closes it and stays down a while
    EXPECT_FALSE(game_saw_pointer(0.4f));
    EXPECT_EQ(s.sim().showing(), std::nullopt);
    s.headless().release();
    // The second press comes 0.15 s after the first release and must still be withheld. Both it
    // and its own release stay hidden, so the game never gets half a tap.
    EXPECT_FALSE(game_saw_pointer(0.15f));
    s.headless().press_screen({650, 80});  // the second tap, within the moment: kept whole
    EXPECT_FALSE(game_saw_pointer(0.1f));
    s.headless().release();
    // By the end of this wait the pointer has been up for 0.3 s, which is long enough for the next
    // press to reach the game.
    EXPECT_FALSE(game_saw_pointer(0.3f));
    s.headless().press_screen({650, 80});  // later the game has its taps again
    EXPECT_TRUE(game_saw_pointer(1.0f / 60.0f));
    s.headless().release();
    EXPECT_TRUE(game_saw_pointer(1.0f / 60.0f));

    // Closed with the back key: the moment counts from the close.
    show();
    s.headless().back_key(0.05f);
    s.run(0.1f);
    EXPECT_EQ(s.sim().showing(), std::nullopt);
    // Well away from the close button: after a close, touches are withheld wherever they land.
    s.headless().press_screen({100, 600});
    EXPECT_FALSE(game_saw_pointer(1.0f / 60.0f));
    s.headless().release();
    EXPECT_FALSE(game_saw_pointer(0.3f));
    s.headless().press_screen({100, 600});
    EXPECT_TRUE(game_saw_pointer(1.0f / 60.0f));
    s.headless().release();
    s.step();
}

TEST(AdSimulation, TheBackKeyClosesAnAdOnceItsCloseButtonIsUpAndNeverReachesTheGame)
{
    Sim s({{"manual", true}, {"close_button", 1.0}, {"close_after", nullptr}});
    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    ad->show();
    bool game_saw_back = false;
    // Looks at every frame and never resets the flag, so even one frame of the key leaking to the
    // game is remembered until the check.
    auto run = [&](float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) {
            s.step();
            game_saw_back = game_saw_back || s.engine().input().state().back_held;
        }
    };
    // Pressed and let go long before the button appears at 1.0 s. The early press must not be
    // saved up and close the ad later.
    s.headless().back_key(0.2f);
    run(0.5f);
    EXPECT_EQ(s.sim().showing(), AdKind::PrimaryInterstitial);  // no close button yet
    run(0.6f);
    s.headless().back_key(0.5f);  // closes it; the rest of the hold stays away from the game
    // Runs beyond the 0.5 s hold, so the frames after the ad has gone but with the key still down
    // are watched too.
    run(0.8f);
    EXPECT_EQ(s.sim().showing(), std::nullopt);
    EXPECT_EQ(events.back(), "closed");
    EXPECT_FALSE(game_saw_back);

    s.headless().back_key(0.1f);  // with no ad up the game has it again
    run(0.1f);
    EXPECT_TRUE(game_saw_back);
}

TEST(AdSimulation, ARewardedVideoCountsDownRewardsAndClosesOnItsOwn)
{
    Sim s({{"manual", true},
           {"video_seconds", 2.0},
           {"close_after", 1.0},
           {"reward", {{"type", "stars"}, {"amount", 3}}}});
    auto video = s.p().primary->rewarded_video();
    EXPECT_EQ(video, s.p().primary->rewarded_video());  // one object for the whole run
    std::vector<std::string> events;
    for (AdEvent e : {AdEvent::Opening, AdEvent::Started, AdEvent::Rewarded, AdEvent::Closed})
        video->on(e, [&events, e](const void*, const AdEventData& d) {
            // Each entry is the event's number followed by its reward type, empty except for the
            // reward: opening gives "2", started "3", the reward "4stars" and the close "5".
            events.push_back(std::to_string(static_cast<int>(e)) + d.reward_type);
        });
    // The unit id is given with the load, because the video object is shared and not made for one
    // unit.
    video->load(AdRequest::plain(), "unit");
    s.sim().load_now();
    s.step();
    video->show();
    // The video lasts 2.0 s: at 1.9 s no reward may have come, at 2.1 s it must have. Closing
    // follows 1.0 s after the end, at about 3.0 s, and the last run reaches 3.1 s.
    s.run(1.9f);
    EXPECT_EQ(events, (std::vector<std::string>{"2", "3"}));
    s.run(0.2f);
    EXPECT_EQ(events.back(), "4stars");
    s.run(1.0f);
    EXPECT_EQ(events.back(), "5");
    EXPECT_EQ(s.sim().showing(), std::nullopt);
}

TEST(AdSimulation, SecondaryCallbacksStopWithTheirObjectAndAfterDisposal)
{
    Sim s(nlohmann::json{{"manual", true}});
    GameObject& owner = s.engine().world().create_object("owner");
    int loaded = 0;
    auto kept = s.p().secondary->create_interstitial_ad("placement");
    auto orphan = s.p().secondary->create_interstitial_ad("placement");
    auto disposed = s.p().secondary->create_interstitial_ad("placement");
    // The list holds copies of the pointers, not of the ads, so the three names still refer to the
    // ads being set up here.
    for (auto& ad : {kept, orphan, disposed}) {
        ad->set_callbacks({.loaded = [&] { ++loaded; }});
        ad->load(AdRequest::plain());
    }
    kept->register_with(s.engine().world().create_object("stays"));
    orphan->register_with(owner);
    // The loads are still waiting at this point, so the test covers callbacks cut off between
    // request and result, both by a destroyed object and by dispose().
    s.engine().world().destroy(owner);
    disposed->dispose();
    s.sim().load_now();
    s.step();
    // A second frame gives a late callback the chance to arrive and spoil the count; only `kept`
    // may add to it.
    s.step();
    EXPECT_EQ(loaded, 1);
}

TEST(AdSimulation, TheDumpAndTheOverlayShowTheBannerWhereItIs)
{
    Sim s(nlohmann::json{{"manual", true}});
    auto banner = s.p().primary->create_banner("unit", BannerSize::Standard, BannerPlace::Bottom);
    // No show() call follows: a banner appears on its own once loaded, while the interstitial
    // below is merely counted as loaded.
    banner->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    auto interstitial = s.p().primary->create_interstitial("unit");
    interstitial->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    nlohmann::json ads = s.engine().dump()["ads"];
    EXPECT_EQ(ads["loaded"]["primary.interstitial"], 1);
    EXPECT_EQ(ads["banner_shown"], true);
    EXPECT_EQ(ads["banners"][0]["position"], "bottom");
    // The banner is the only thing drawn over the game here, so it is the first item. Its lower
    // edge meets the bottom of the 1280 high reference frame.
    const DrawItem& strip = s.engine().draw_list().overlay.at(0);
    EXPECT_EQ(strip.y + strip.h, 1280);
    EXPECT_EQ(strip.w, 640);
    banner->hide();
    interstitial.reset();  // let go of while loaded: no longer counted
    s.step();
    EXPECT_EQ(s.engine().dump()["ads"]["banner_shown"], false);
    EXPECT_EQ(s.engine().dump()["ads"]["loaded"]["primary.interstitial"], 0);
    EXPECT_TRUE(s.engine().draw_list().overlay.empty());
}

TEST(AdSimulation, OnATallPhoneWithANotchTheBannersAndTheCloseButtonStandAtItsClearEdges)
{
    // 1170 x 2532 with a notch of 141 and a home bar of 102: 1.625 screen pixels a reference
    // pixel, the frame from y = 245, so the clear area runs from -64 to about 1344.6.
    Sim s({{"manual", true}, {"close_button", 0.0}, {"close_after", nullptr}});
    s.engine().input().set_screen_size(1170, 2532);
    s.engine().input().set_safe_insets({141, 0, 102, 0});
    // Read only after both the screen size and the insets are set, since it is derived from them.
    const ReferenceBox clear = s.engine().input().clear_area();
    auto bottom = s.p().primary->create_banner("unit", BannerSize::Smart, BannerPlace::Bottom);
    auto top = s.p().primary->create_banner("unit", BannerSize::Standard, BannerPlace::TopRight);
    bottom->load(AdRequest::plain());
    top->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    const nlohmann::json banners = s.engine().dump()["ads"]["banners"];
    ASSERT_EQ(banners.size(), 2u);
    // The banners are told apart by position, so their order in the dump does not matter. A rect
    // is x, y, width, height, which makes r[1] + r[3] the lower edge and r[0] + r[2] the right
    // one.
    for (const auto& b : banners) {
        const auto& r = b["rect"];
        if (b["position"] == "bottom") {
            EXPECT_FLOAT_EQ(r[1].get<float>() + r[3].get<float>(), clear.y1);
            EXPECT_FLOAT_EQ(r[2].get<float>(), 720.0f);  // a smart banner: the whole width
        } else {
            EXPECT_FLOAT_EQ(r[1].get<float>(), clear.y0);
            EXPECT_FLOAT_EQ(r[0].get<float>() + r[2].get<float>(), 720.0f);
        }
    }

    std::vector<std::string> events;
    auto ad = s.interstitial(events);
    ad->load(AdRequest::plain());
    s.sim().load_now();
    s.step();
    ad->show();
    s.step();
    // Where the button stood on a 9:16 screen is now the frame's corner, inside the notch's
    // reach of the clear area: no close there.
    s.headless().press_screen({650 * 1.625f, 245 + 80 * 1.625f});
    s.step();
    s.headless().release();
    s.run(0.5f);
    EXPECT_EQ(s.sim().showing(), AdKind::PrimaryInterstitial);
    // Asks for the button's place within this clear area instead of repeating numbers. Its top
    // keeps the usual offset, but from clear.y0, about -64, which is screen row 141 where the
    // notch ends.
    const CloseButtonRect c = close_button_in(clear);
    EXPECT_FLOAT_EQ(c.y, clear.y0 + kCloseButton.y);
    s.headless().press_screen(
        {(c.x + c.w / 2) * 1.625f, 245 + (c.y + c.h / 2) * 1.625f});  // below the notch
    s.step();
    s.headless().release();
    s.step();
    EXPECT_EQ(s.sim().showing(), std::nullopt);
    EXPECT_EQ(events.back(), "closed");
}
