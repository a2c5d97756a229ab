// The ad manager: the one component that talks to the ad providers. It sits on the ads object
// beside the facade (AdFacade), which forwards the stages' requests to it; nothing else in the
// game calls it. It keeps its object across scene loads, so one manager serves the whole run.
#pragma once

#include "platform/ads/ads.hpp"
#include "platform/runtime/component.hpp"

#include <memory>
#include <string>

class AdsManager : public candy::Component {
public:
    static constexpr const char* kTypeName = "AdsManager";
    static void reflect(candy::Reflect<AdsManager>& r);

    // Class-wide: one of each for the whole process.
    static inline std::shared_ptr<candy::ads::PrimaryBanner> bannerView;          // requested last
    static inline std::shared_ptr<candy::ads::PrimaryInterstitial> interstitial;  // loaded last
    static inline std::shared_ptr<candy::ads::PrimaryRewardedVideo> rewardBasedVideo;
    // The live manager, or null.
    static AdsManager* instance();

    std::shared_ptr<candy::ads::SecondaryBanner> adView;                // created last
    std::shared_ptr<candy::ads::SecondaryInterstitial> interstitialAd;  // created last
    bool isLoaded = false;  // the secondary interstitial has loaded and is not shown yet
    bool didClose = false;  // the secondary interstitial has reported its close
    std::string placementId = "video";  // the video-ads service's placement

    ~AdsManager() override;
    void on_create() override;
    void on_start() override;
    void on_destroy() override;

    // [SECTION] Primary banners
    void Banner_Default();
    void Banner_Top_Smart();
    void Banner_Bottom_Smart();
    void Banner_Top_Left();
    void Banner_Top_Right();
    void Banner_Top_Center();
    void Banner_Bottom_Left();
    void Banner_Bottom_Center();
    void Banner_Bottom_Right();
    void Hide_Banner();
    void Hide_FB_Banner();

    // [SECTION] Primary interstitial
    void Load_Interstitial();
    void Show_Admob_Interstatial();
    void HandleOnAdLoaded(const void* sender, const candy::ads::AdEventData& args);
    void HandleOnAdFailedToLoad(const void* sender, const candy::ads::AdEventData& args);
    void HandleOnAdOpened(const void* sender, const candy::ads::AdEventData& args);
    void HandleOnAdClosed(const void* sender, const candy::ads::AdEventData& args);
    void HandleOnAdLeavingApplication(const void* sender, const candy::ads::AdEventData& args);

    // [SECTION] Primary rewarded video
    void Load_RewardBasedVideo();
    void Show_Rewarded_Video();
    bool is_reward_loaded();
    void HandleRewardBasedVideoLoaded(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoFailedToLoad(const void* sender,
                                            const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoOpened(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoStarted(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoRewarded(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoClosed(const void* sender, const candy::ads::AdEventData& args);
    void HandleRewardBasedVideoLeftApplication(const void* sender,
                                               const candy::ads::AdEventData& args);

    // [SECTION] Secondary network, mediation, video-ads service
    void FB_Banner_Top();
    void FB_Banner_Bottom();
    void ShowMediationBanner_Top();
    void ShowMediationBanner_Bottom();
    void FB_LoadInterstitial();
    void FB_ShowInterstitial();
    void ShowMediationInterstatial();
    void Show_Zelvo_Video_Ad();

private:
    candy::ads::Providers& providers() const;
    bool reachable() const;
    void request_banner(candy::ads::BannerSize size, candy::ads::BannerPlace place,
                        bool hide_previous);
    void secondary_banner(candy::ads::BannerEdge edge);
    void ShowAdWhenReady();

    static inline AdsManager* instance_ = nullptr;
    // Its handlers stay on the shared rewarded video, and on ads it has replaced, after it
    // has gone: they reach it through a ComponentRef (ad_callbacks.hpp) and find nothing then.
    bool reward_handlers_attached_ = false;
};
