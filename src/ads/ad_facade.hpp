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
        TopCcenter = 3,
        TopRight = 4,
        BottomLeft = 5,
        BottomRight = 6,
        BottomCenter = 7,
    };

    static void reflect(candy::Reflect<AdFacade>& r);

    // Ad unit ids as entered in the scene, both platforms and all three providers. Only the
    // Android ones are published below; the iOS ones are kept for the iOS build.
    std::string AndroidAppID;
    std::string AndroidBannerID;
    std::string AndroidInterstatialID;
    std::string AndroidRewardedID;
    std::string IOSAppID;
    std::string IOSBannerID;
    std::string IOSInterstatialID;
    std::string IOSRewardedID;
    std::string FBAndroidBannerID;
    std::string FBAndroidInterstatialID;
    std::string FBAndroidRewardedID;
    std::string FB_IOSBannerID;
    std::string FB_IOSInterstatialID;
    std::string FB_IOSRewardedID;
    std::string ZelvoAndroidID;
    std::string ZelvoIOS_ID;

    // The ids of the running platform, shared by every facade, manager and button. Written
    // whenever a facade is created (the last one created wins), never cleared.
    static inline std::string app_id;
    static inline std::string banner_id;
    static inline std::string interstatial_id;
    static inline std::string rewarded_id;
    static inline std::string fb_banner_id;
    static inline std::string fb_interstatial_id;
    static inline std::string fb_rewarded_id;
    static inline std::string zelvo_ad_id;

    // The live facade, or null when there is none (its object gone).
    static AdFacade* instance();
    // The live facade; none is a scene-content error.
    static AdFacade& require_instance();

    ~AdFacade() override;
    void on_create() override;
    void on_destroy() override;

    void ShowBanner(BannerPosition pos);
    void Hide_Banner();
    void Default_Hide_Banner();
    void Show_Interstatial();
    void Show_Rewarded_Video();
    void Show_Mediation_Banner(BannerPosition pos);
    void Show_Mediation_Interstatial();
    void Show_Zelvo_video_Ad();

private:
    AdsManager& manager() const;
    // The by-name forms of the two requests that take a position (scene buttons send ints).
    void show_banner_at(int pos);
    void show_mediation_banner_at(int pos);
    // Cleared when the live facade goes (also when its whole world does).
    static inline AdFacade* instance_ = nullptr;
};
