#include "ads/ad_facade.hpp"

#include "platform/runtime/world.hpp"

namespace {

// The facade forwards every request to the manager on its own object.
void check(const AdFacade& ads, candy::SceneCheck& s)
{
    s.object(ads.object().name(), "AdsManager");
}

}  // namespace

void AdFacade::reflect(candy::Reflect<AdFacade>& r)
{
    r.field("AndroidAppID", &AdFacade::android_app_id)
        .field("AndroidBannerID", &AdFacade::android_banner_id)
        .field("AndroidInterstatialID", &AdFacade::android_interstitial_id)
        .field("AndroidRewardedID", &AdFacade::android_rewarded_id)
        .field("IOSAppID", &AdFacade::ios_app_id)
        .field("IOSBannerID", &AdFacade::ios_banner_id)
        .field("IOSInterstatialID", &AdFacade::ios_interstitial_id)
        .field("IOSRewardedID", &AdFacade::ios_rewarded_id)
        .field("FBAndroidBannerID", &AdFacade::secondary_android_banner_id)
        .field("FBAndroidInterstatialID", &AdFacade::secondary_android_interstitial_id)
        .field("FBAndroidRewardedID", &AdFacade::secondary_android_rewarded_id)
        .field("FB_IOSBannerID", &AdFacade::secondary_ios_banner_id)
        .field("FB_IOSInterstatialID", &AdFacade::secondary_ios_interstitial_id)
        .field("FB_IOSRewardedID", &AdFacade::secondary_ios_rewarded_id)
        .field("ZelvoAndroidID", &AdFacade::video_android_id)
        .field("ZelvoIOS_ID", &AdFacade::video_ios_id)
        .op("Hide_Banner", &AdFacade::hide_banner)
        .op("Default_Hide_Banner", &AdFacade::hide_all_banners)
        .op("Show_Interstatial", &AdFacade::show_interstitial)
        .op("Show_Rewarded_Video", &AdFacade::show_rewarded_video)
        .op("Show_Mediation_Interstatial", &AdFacade::show_mediation_interstitial)
        .op("Show_Zelvo_video_Ad", &AdFacade::show_video_ad)
        .op("ShowBanner", &AdFacade::show_banner_at)
        .op("Show_Mediation_Banner", &AdFacade::show_mediation_banner_at)
        .check(&check);
}

// [SECTION] The live facade

AdFacade* AdFacade::instance()
{
    return instance_ && !instance_->object().destroyed() ? instance_ : nullptr;
}

AdFacade& AdFacade::require_instance()
{
    if (AdFacade* a = instance()) return *a;
    throw candy::SceneError("there is no ads object (OrvaneAds) in the game");
}

AdFacade::~AdFacade()
{
    on_destroy();
}

void AdFacade::on_destroy()
{
    if (instance_ == this) instance_ = nullptr;
}

void AdFacade::on_create()
{
    // A facade of another game (a second engine in the same program, as tests make) is no
    // duplicate: this game's own facade serves it.
    if (AdFacade* live = instance(); live && live != this && &live->world() == &world()) {
        world().destroy(object());  // a later scene's duplicate: the live facade keeps serving
    } else {
        instance_ = this;
    }
    // Read before this object goes: the shared ids are always those of the facade created last.
    app_id = android_app_id;
    banner_id = android_banner_id;
    interstitial_id = android_interstitial_id;
    rewarded_id = android_rewarded_id;
    secondary_banner_id = secondary_android_banner_id;
    secondary_interstitial_id = secondary_android_interstitial_id;
    secondary_rewarded_id = secondary_android_rewarded_id;
    video_game_id = video_android_id;
}

// BannerPosition is a 32-bit int, so every number a scene sends is a value (most of them
// unnamed, which the requests answer with their log line).
void AdFacade::show_banner_at(int position)
{
    show_banner(static_cast<BannerPosition>(position));
}
void AdFacade::show_mediation_banner_at(int position)
{
    show_mediation_banner(static_cast<BannerPosition>(position));
}
