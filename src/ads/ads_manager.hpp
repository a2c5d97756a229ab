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

    // Class-wide: one of each for the whole process. The banner is the one requested last, the
    // interstitial the one loaded last.
    static inline std::shared_ptr<candy::ads::PrimaryBanner> primary_banner;
    static inline std::shared_ptr<candy::ads::PrimaryInterstitial> primary_interstitial;
    static inline std::shared_ptr<candy::ads::PrimaryRewardedVideo> primary_video;
    // The live manager, or null.
    static AdsManager* instance();

    std::shared_ptr<candy::ads::SecondaryBanner> secondary_banner;              // created last
    std::shared_ptr<candy::ads::SecondaryInterstitial> secondary_interstitial;  // created last
    // The secondary interstitial has loaded and is not shown yet.
    bool secondary_interstitial_loaded = false;
    // The secondary interstitial has reported its close.
    bool secondary_interstitial_closed = false;
    std::string video_placement = "video";  // the video-ads service's placement

    ~AdsManager() override;
    void on_create() override;
    void on_start() override;
    void on_destroy() override;

    // [SECTION] Primary banners
    void preload_banner();
    void banner_top_smart();
    void banner_bottom_smart();
    void banner_top_left();
    void banner_top_right();
    void banner_top_center();
    void banner_bottom_left();
    void banner_bottom_center();
    void banner_bottom_right();
    void hide_banner();
    void remove_secondary_banner();

    // [SECTION] Primary interstitial
    void load_primary_interstitial();
    void show_primary_interstitial();
    void on_interstitial_loaded(const void* sender, const candy::ads::AdEventData& args);
    void on_interstitial_failed_to_load(const void* sender, const candy::ads::AdEventData& args);
    void on_interstitial_opened(const void* sender, const candy::ads::AdEventData& args);
    void on_interstitial_closed(const void* sender, const candy::ads::AdEventData& args);
    void on_interstitial_left_app(const void* sender, const candy::ads::AdEventData& args);

    // [SECTION] Primary rewarded video
    void load_rewarded_video();
    void show_rewarded_video();
    bool rewarded_video_loaded();
    void on_video_loaded(const void* sender, const candy::ads::AdEventData& args);
    void on_video_failed_to_load(const void* sender, const candy::ads::AdEventData& args);
    void on_video_opened(const void* sender, const candy::ads::AdEventData& args);
    void on_video_started(const void* sender, const candy::ads::AdEventData& args);
    void on_video_rewarded(const void* sender, const candy::ads::AdEventData& args);
    void on_video_closed(const void* sender, const candy::ads::AdEventData& args);
    void on_video_left_app(const void* sender, const candy::ads::AdEventData& args);

    // [SECTION] Secondary network, mediation, video-ads service
    void secondary_banner_top();
    void secondary_banner_bottom();
    void mediation_banner_top();
    void mediation_banner_bottom();
    void load_secondary_interstitial();
    void show_secondary_interstitial();
    void show_mediation_interstitial();
    void show_video_ad();

private:
    candy::ads::Providers& providers() const;
    bool reachable() const;
    void request_banner(candy::ads::BannerSize size, candy::ads::BannerPlace place,
                        bool hide_previous);
    void show_secondary_banner(candy::ads::BannerEdge edge);
    void show_video_when_ready();

    static inline AdsManager* instance_ = nullptr;
    // Its handlers stay on the shared rewarded video, and on ads it has replaced, after it
    // has gone: they reach it through a ComponentRef (ad_callbacks.hpp) and find nothing then.
    bool reward_handlers_attached_ = false;
};
