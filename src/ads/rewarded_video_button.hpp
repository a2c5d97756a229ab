// The rewarded-video button: keeps a rewarded video loading or loaded from the primary and
// the secondary network, watches the video-ads service's placement, and is pressable and fully
// opaque while any of the three is ready, greyed out (alpha 0.6) and blocked while none is.
// A press puts the grown-up gate up, and only a grown-up's right answer shows a video from the
// first ready provider (Show_Mediation_Rewarded_Ad): the grown-up chooses to watch. What the
// network grants for a video watched to its end becomes a gift for the child: the settings'
// kVideoGiftsSetting counts up, and the main page shows the new gift once the video has gone.
//
//   provider          | a gift when
//   ------------------+-------------------------------------------------------------------
//   primary network   | it grants the reward (its rewarded event)
//   secondary network | its video closes (its close button shows only at the video's end)
//   video-ads service | the video finishes
//
// It sits on an object with a UIButton (its press calls Show_After_Gate) and a UIImage, and
// works beside the ad manager: it reads the facade's shared ids and shares the primary
// network's single rewarded-video object with the manager.
#pragma once

#include "platform/ads/ads.hpp"
#include "platform/runtime/component.hpp"

#include <memory>
#include <string>
#include <vector>

class RewardedVideoButton : public candy::Component {
public:
    static constexpr const char* kTypeName = "Orvane_Rewarded_Canvas";
    static void reflect(candy::Reflect<RewardedVideoButton>& r);

    ~RewardedVideoButton() override;
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

    void Load_FB_RewardedVideo();
    void Show_FB_RewardedVideo();
    bool is_Video_Loaded();
    void Show_Mediation_Rewarded_Ad();
    // The button's press: the grown-up gate, then Show_Mediation_Rewarded_Ad.
    void Show_After_Gate();

    void HandleRewardBasedVideoLoaded(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoFailedToLoad(const void* sender,
                                            const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoOpened(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoStarted(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoRewarded(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoClosed(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoLeftApplication(const void* sender,
                                               const candy::ads::AdEventData& args);

private:
    void Initialize_Things();
    void RequestRewardBasedVideo();
    candy::Sequence WaitForAd();
    void AdFinished(candy::ads::ShowResult result);

    candy::ads::Providers& providers() const;
    bool reachable() const;
    void detach();
    void give_gift(const char* from);

    std::shared_ptr<candy::ads::PrimaryRewardedVideo> rewardBasedVideo;
    bool admob_reward = false;  // a reward came in; the next request is still to be made
    std::string placementId = "rewardedVideo";
    std::shared_ptr<candy::ads::SecondaryRewardedVideo> rewardedVideoAd;  // created last
    bool isLoaded = false;  // the secondary rewarded video has loaded and is not shown yet
    bool is_initialzed = false;

    std::vector<candy::ads::HandlerId> handlers_;
};
