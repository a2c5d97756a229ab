// The rewarded-video button: keeps a rewarded video loading or loaded from the primary and
// the secondary network, watches the video-ads service's placement, and is pressable and fully
// opaque while any of the three is ready, greyed out (alpha 0.6) and blocked while none is.
// A press puts the grown-up gate up, and only a grown-up's right answer shows a video from the
// first ready provider (show_first_ready_video): the grown-up chooses to watch. What the
// network grants for a video watched to its end becomes a gift for the child: the settings'
// kVideoGiftsSetting counts up, and the main page shows the new gift once the video has gone.
//
//   provider          | a gift when
//   ------------------+-------------------------------------------------------------------
//   primary network   | it grants the reward (its rewarded event)
//   secondary network | its video closes (its close button shows only at the video's end)
//   video-ads service | the video finishes
//
// It sits on an object with a UIButton (its press calls show_after_gate) and a UIImage, and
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

    void load_secondary_video();
    void show_secondary_video();
    bool video_ready();
    void show_first_ready_video();
    // The button's press: the grown-up gate, then show_first_ready_video.
    void show_after_gate();

    void on_video_loaded(const void* sender, const candy::ads::AdEventData& args);
    void on_video_failed_to_load(const void* sender, const candy::ads::AdEventData& args);
    void on_video_opened(const void* sender, const candy::ads::AdEventData& args);
    void on_video_started(const void* sender, const candy::ads::AdEventData& args);
    void on_video_rewarded(const void* sender, const candy::ads::AdEventData& args);
    void on_video_closed(const void* sender, const candy::ads::AdEventData& args);
    void on_video_left_app(const void* sender, const candy::ads::AdEventData& args);

private:
    void set_up();
    void request_primary_video();
    candy::Sequence wait_for_video_service();
    void video_service_finished(candy::ads::ShowResult result);

    candy::ads::Providers& providers() const;
    bool reachable() const;
    void detach();
    void give_gift(const char* from);

    std::shared_ptr<candy::ads::PrimaryRewardedVideo> primary_video_;
    // A reward came in; the next request is still to be made.
    bool primary_reward_pending_ = false;
    std::string video_placement_ = "rewardedVideo";
    std::shared_ptr<candy::ads::SecondaryRewardedVideo> secondary_video_;  // created last
    // The secondary rewarded video has loaded and is not shown yet.
    bool secondary_video_loaded_ = false;
    bool set_up_done_ = false;

    std::vector<candy::ads::HandlerId> handlers_;
};
