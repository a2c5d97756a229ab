// The rewarded-video button beside a live ads object, against the simulated providers.
#include "ads/rewarded_video_button.hpp"

#include "ads/ads_world.hpp"
#include "platform/render/ui.hpp"

#include <nlohmann/json.hpp>

using namespace ads_test;

namespace {

struct ButtonWorld {
    AdsWorld w;
    // Belongs to the world, not to this struct. Once the object is destroyed, as in
    // ItsHandlersGoWithItsScene, the helpers below that go through it must not be called.
    candy::GameObject* button = nullptr;

    explicit ButtonWorld(nlohmann::json config = {{"manual", true}}) : w(std::move(config))
    {
        w.add_ads_object();
        button = &w.world().create_object("reward");
        auto& image = button->add<candy::UIImage>();
        // A tint unlike the button's own states, so a test can tell an untouched image (red 0.2)
        // from one the component has coloured (red 1.0).
        image.color = {0.2f, 0.4f, 0.6f, 1};
        image.x = 40;
        image.y = 40;
        image.w = 180;
        image.h = 180;
        auto& b = button->add<candy::UIButton>();
        // A tap on the screen reaches the component through this name. The other tests call
        // show_first_ready_video() directly and do not depend on it.
        b.on_click = "Show_Mediation_Rewarded_Ad";
        button->add<RewardedVideoButton>();
        w.step();
    }
    // Past the button's one-second set-up and its first step (which asks the video service).
    void set_up()
    {
        w.run_seconds(1.0f);
        w.step();
    }
    RewardedVideoButton& canvas() { return button->require<RewardedVideoButton>(); }
    bool interactable() { return button->require<candy::UIButton>().interactable; }
    float alpha() { return button->require<candy::UIImage>().color.a; }
    candy::Color color() { return button->require<candy::UIImage>().color; }
    int shown(AdKind k) { return w.sim().shown_count(k); }
    int requested(AdKind k) { return w.sim().loads_requested(k); }
};

}  // namespace

TEST(RewardedButton, KeepsTheScenesLookUntilSetUpThenGreysOutWhileNothingIsReady)
{
    ButtonWorld b;
    // With the constructor's single frame this still falls short of the one-second set-up, so the
    // scene's colour and state must be untouched and nothing requested.
    b.w.run_seconds(0.9f);
    EXPECT_TRUE(b.interactable());
    EXPECT_FLOAT_EQ(b.color().r, 0.2f);
    EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), 0);
    b.w.run_seconds(0.1f);
    EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), 1);
    EXPECT_EQ(b.requested(AdKind::SecondaryRewarded), 1);
    ASSERT_TRUE(b.w.sim().last_request(AdKind::PrimaryRewarded));
    EXPECT_EQ(b.w.sim().last_request(AdKind::PrimaryRewarded)->tags(),
              "child-directed, under the age of consent, max ad content rating G");
    // The set-up sends the requests, but the greying belongs to the button's step after it. The
    // colour is replaced by a pale one, not just faded: red rises from 0.2 to 1.0 while alpha
    // drops to 0.6.
    b.w.step();
    EXPECT_FALSE(b.interactable());
    EXPECT_FLOAT_EQ(b.alpha(), 0.6f);
    EXPECT_FLOAT_EQ(b.color().r, 1.0f);
}

TEST(RewardedButton, TurnsPressableOnTheFrameAProviderBecomesReady)
{
    // A new world for each provider, so that exactly one of the three is ready and has to be
    // enough to enable the button.
    for (AdKind k : {AdKind::PrimaryRewarded, AdKind::SecondaryRewarded, AdKind::Video}) {
        ButtonWorld b;
        b.set_up();
        ASSERT_FALSE(b.interactable());
        b.w.load(k);  // one frame: the report arrives at its start, the button sees it in its step
        EXPECT_TRUE(b.interactable()) << candy::ads::kind_name(k);
        EXPECT_FLOAT_EQ(b.alpha(), 1.0f) << candy::ads::kind_name(k);
    }
}

TEST(RewardedButton, APressShowsTheFirstReadyProvider)
{
    ButtonWorld b;
    b.set_up();
    // The primary video is loaded first and still comes second: the order of the providers
    // decides, not the order in which they became ready.
    b.w.load(AdKind::PrimaryRewarded);
    b.w.load(AdKind::SecondaryRewarded);
    b.canvas().show_first_ready_video();
    EXPECT_EQ(b.shown(AdKind::SecondaryRewarded), 1);
    EXPECT_EQ(b.shown(AdKind::PrimaryRewarded), 0);
    b.canvas().show_first_ready_video();
    EXPECT_EQ(b.shown(AdKind::PrimaryRewarded), 1);
    // The button's press goes another way than the facade's show_rewarded_video(), which requests
    // the next primary video in the same call.
    EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), 1);  // no request at the press
    b.canvas().show_first_ready_video();                 // nothing ready: nothing happens
    EXPECT_EQ(b.shown(AdKind::Video), 0);
    b.w.run_seconds(5.0f);
    EXPECT_EQ(b.requested(AdKind::SecondaryRewarded), 2);  // five seconds after its show
}

TEST(RewardedButton, ATapReachesItOnlyWhileItIsPressable)
{
    ButtonWorld b;
    b.set_up();
    // Press and release get a frame each, so the input is seen in both states. The point (130,
    // 130) is the middle of the image, which starts at 40 and is 180 wide and high.
    auto tap = [&] {
        b.w.headless().press_screen({130, 130});
        b.w.step();
        b.w.headless().release();
        b.w.step();
    };
    tap();
    EXPECT_EQ(b.shown(AdKind::PrimaryRewarded), 0);
    b.w.load(AdKind::PrimaryRewarded);
    tap();
    EXPECT_EQ(b.shown(AdKind::PrimaryRewarded), 1);
}

TEST(RewardedButton, WithOnlyTheVideoServiceReadyAPressShowsItWithoutAWait)
{
    ButtonWorld b;
    b.set_up();
    b.w.load(AdKind::Video);
    b.canvas().show_first_ready_video();
    // Checked without a step in between: the video service is shown inside the call itself.
    EXPECT_EQ(b.shown(AdKind::Video), 1);
    EXPECT_EQ(b.w.sim().showing(), AdKind::Video);
}

TEST(RewardedButton, ARewardLeadsToExactlyOneNewRequestASecondLater)
{
    ButtonWorld b({{"manual", true}, {"video_seconds", 0.5}});
    b.set_up();
    b.w.load(AdKind::PrimaryRewarded);
    b.canvas().show_first_ready_video();
    b.w.run_seconds(0.5f);
    b.w.step();  // the reward is reported
    b.w.step();  // and seen by the button's step
    int before = b.requested(AdKind::PrimaryRewarded);
    // The runs enclose the one-second wait: 0.95 is too early and 0.1 more makes 1.05. The two
    // seconds after that would reveal a second request for the same reward.
    b.w.run_seconds(0.95f);
    EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), before);
    b.w.run_seconds(0.1f);
    EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), before + 1);
    b.w.run_seconds(2.0f);
    EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), before + 1);
}

TEST(RewardedButton, FailuresAreRetriedAfterFiveSecondsOnlyWhileOnline)
{
    for (bool online : {true, false}) {
        ButtonWorld b;
        b.set_up();
        // Set before the failures, because the connection at that time decides whether a retry
        // follows.
        b.w.set_online(online);
        b.w.fail(AdKind::PrimaryRewarded, "No fill");
        b.w.fail(AdKind::SecondaryRewarded, "No fill");
        // One line, because the button is the only listener here. The manager attaches its own
        // handlers when its load_rewarded_video() is called, which this test does not do.
        EXPECT_EQ(
            b.w.count("HandleRewardBasedVideoFailedToLoad event received with message: No fill"),
            1u);
        EXPECT_EQ(b.w.count("RewardedVideo ad failed to load with error: No fill"), 1u);
        b.w.run_seconds(5.1f);
        // The set-up's request alone when offline, and one retry on top of it when online.
        int expected = online ? 2 : 1;
        EXPECT_EQ(b.requested(AdKind::PrimaryRewarded), expected) << "online " << online;
        EXPECT_EQ(b.requested(AdKind::SecondaryRewarded), expected) << "online " << online;
    }
}

TEST(RewardedButton, ShowingTheSecondaryVideoWithNothingLoadedSaysSo)
{
    ButtonWorld b;
    b.set_up();
    // Called directly, since a greyed-out button would not let a tap through to it.
    b.canvas().show_secondary_video();
    EXPECT_EQ(b.w.count("Ad not loaded. Click load to request an ad."), 1u);
    EXPECT_EQ(b.shown(AdKind::SecondaryRewarded), 0);
}

TEST(RewardedButton, ItsHandlersGoWithItsScene)
{
    ButtonWorld b;
    b.set_up();
    AdsManager::instance()->load_rewarded_video();  // the manager listens too
    // Both rewarded loads are still pending at this point. Their reports arrive after the button
    // has gone, when its handlers must no longer run, while the manager's on the shared video
    // must.
    b.w.world().destroy(*b.button);
    b.w.step();
    b.w.load(AdKind::PrimaryRewarded);
    b.w.load(AdKind::SecondaryRewarded);
    EXPECT_EQ(b.w.count("HandleRewardBasedVideoLoaded event received"), 1u);  // the manager's only
    EXPECT_EQ(b.w.count("RewardedVideo ad loaded."), 0u);
}

TEST(RewardedButton, BothListenersHearTheSharedVideo)
{
    ButtonWorld b;
    b.set_up();
    AdsManager::instance()->load_rewarded_video();
    // A single failure with one line from each listener: attaching the manager's handlers must not
    // displace the button's.
    b.w.fail(AdKind::PrimaryRewarded, "No fill");
    EXPECT_EQ(b.w.count("HandleRewardBasedVideoFailedToLoad event received with message: No fill"),
              2u);
}

TEST(RewardedButton, ClosingTheShownSecondaryVideoDisposesOnlyIt)
{
    // The countdown and the close outlast the five seconds to the replacement's load.
    ButtonWorld b({{"manual", true}, {"video_seconds", 6.0}, {"close_after", nullptr}});
    b.set_up();
    b.w.load(AdKind::SecondaryRewarded);
    b.canvas().show_first_ready_video();
    ASSERT_EQ(b.w.sim().showing(), AdKind::SecondaryRewarded);
    b.w.step();
    EXPECT_EQ(b.w.count("RewardedVideo ad logged impression."), 1u);
    // The secondary video is requested again five seconds after its show, so the old and the new
    // one exist side by side when the close arrives.
    b.w.run_seconds(5.0f);
    ASSERT_EQ(b.requested(AdKind::SecondaryRewarded), 2);  // the replacement is loading

    EXPECT_TRUE(b.w.sim().close_shown());
    b.w.step();
    EXPECT_EQ(b.w.count("Rewarded video ad did close."), 1u);
    b.w.load(AdKind::SecondaryRewarded);
    // One line for the video that was shown and one for its replacement. The show below then
    // confirms that closing the first left the second usable.
    EXPECT_EQ(b.w.count("RewardedVideo ad loaded."), 2u);
    b.canvas().show_first_ready_video();
    EXPECT_EQ(b.shown(AdKind::SecondaryRewarded), 2);
}

TEST(RewardedButton, AVideoWatchedToItsEndGivesTheChildOneGiftWhateverItsProvider)
{
    // The secondary network's video shows its close button only at its end: its close is a
    // video watched through.
    struct Case {
        AdKind kind;
        bool to_the_end;
        int gifts;
    };
    for (const Case& c :
         {Case{AdKind::PrimaryRewarded, true, 1}, Case{AdKind::PrimaryRewarded, false, 0},
          Case{AdKind::SecondaryRewarded, true, 1}, Case{AdKind::Video, true, 1},
          Case{AdKind::Video, false, 0}}) {
        SCOPED_TRACE(std::string(candy::ads::kind_name(c.kind)) +
                     (c.to_the_end ? ", watched" : ", closed early"));
        // Each case starts in its own world, so a gift from the row before cannot be counted
        // again. With a video of 0.5 seconds, the 0.6 seconds run below reach its end, and
        // skipping them closes it early.
        ButtonWorld b({{"manual", true}, {"video_seconds", 0.5}, {"close_after", nullptr}});
        b.set_up();
        b.w.load(c.kind);
        b.canvas().show_first_ready_video();
        ASSERT_EQ(b.w.sim().showing(), c.kind);
        if (c.to_the_end) b.w.run_seconds(0.6f);
        ASSERT_TRUE(b.w.sim().close_shown());
        // A few frames for the end and the close to be reported. A watched video may produce both,
        // and together they must still add up to one gift.
        b.w.run_seconds(0.2f);
        EXPECT_EQ(b.w.engine().store().get_int(candy::kVideoGiftsSetting), c.gifts);
        // Another round of the button's own requests gives nothing more.
        b.w.run_seconds(6.0f);
        EXPECT_EQ(b.w.engine().store().get_int(candy::kVideoGiftsSetting), c.gifts);
    }
}
