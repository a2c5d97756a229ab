// The one door through which the stages reach the ads: the ad unit ids entered on the ads
// object, and a short list of requests that go on to the AdsManager on the same object.
#pragma once

#include "platform/runtime/component.hpp"

#include <cstdint>
#include <string>

class AdsManager;

class AdFacade : public candy::Component {
public:
    static constexpr const char* kTypeName = "OrvaneAds";

    enum BannerPosition : std::int32_t {
        TopSmart = 0,
        BottomSmart = 1,
        TopLeft = 2,
        TopCenter = 3,
        TopRight = 4,
        BottomLeft = 5,
        BottomRight = 6,
        BottomCenter = 7,
    };

    static void reflect(candy::Reflect<AdFacade>& r);

    // Ad unit ids as entered in the scene, both platforms and all three providers. Only the
    // Android ones are published below; the iOS ones are kept for the iOS build.
    std::string android_app_id;
    std::string android_banner_id;
    std::string android_interstitial_id;
    std::string android_rewarded_id;
    std::string ios_app_id;
    std::string ios_banner_id;
    std::string ios_interstitial_id;
    std::string ios_rewarded_id;
    std::string secondary_android_banner_id;
    std::string secondary_android_interstitial_id;
    std::string secondary_android_rewarded_id;
    std::string secondary_ios_banner_id;
    std::string secondary_ios_interstitial_id;
    std::string secondary_ios_rewarded_id;
    std::string video_android_id;
    std::string video_ios_id;

    // The ids of the running platform, shared by every facade, manager and button. Written
    // whenever a facade is created (the last one created wins), never cleared.
    static inline std::string app_id;
    static inline std::string banner_id;
    static inline std::string interstitial_id;
    static inline std::string rewarded_id;
    static inline std::string secondary_banner_id;
    static inline std::string secondary_interstitial_id;
    static inline std::string secondary_rewarded_id;
    static inline std::string video_game_id;

    // The live facade, or null when there is none (its object gone).
    static AdFacade* instance();
    // The live facade; none is a scene-content error.
    static AdFacade& require_instance();

    ~AdFacade() override;
    void on_create() override;
    void on_destroy() override;

    void show_banner(BannerPosition position);
    void hide_banner();
    void hide_all_banners();
    void show_interstitial();
    void show_rewarded_video();
    void show_mediation_banner(BannerPosition position);
    void show_mediation_interstitial();
    void show_video_ad();

private:
    AdsManager& manager() const;
    // The by-name forms of the two requests that take a position (scene buttons send ints).
    void show_banner_at(int position);
    void show_mediation_banner_at(int position);
    // Cleared when the live facade goes (also when its whole world does).
    static inline AdFacade* instance_ = nullptr;
};
