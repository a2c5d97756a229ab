#include "ads/ad_facade.hpp"

#include "ads/ads_manager.hpp"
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
    r.field("AndroidAppID", &AdFacade::AndroidAppID)
        .field("AndroidBannerID", &AdFacade::AndroidBannerID)
        .field("AndroidInterstatialID", &AdFacade::AndroidInterstatialID)
        .field("AndroidRewardedID", &AdFacade::AndroidRewardedID)
        .field("IOSAppID", &AdFacade::IOSAppID)
        .field("IOSBannerID", &AdFacade::IOSBannerID)
        .field("IOSInterstatialID", &AdFacade::IOSInterstatialID)
        .field("IOSRewardedID", &AdFacade::IOSRewardedID)
        .field("FBAndroidBannerID", &AdFacade::FBAndroidBannerID)
        .field("FBAndroidInterstatialID", &AdFacade::FBAndroidInterstatialID)
        .field("FBAndroidRewardedID", &AdFacade::FBAndroidRewardedID)
        .field("FB_IOSBannerID", &AdFacade::FB_IOSBannerID)
        .field("FB_IOSInterstatialID", &AdFacade::FB_IOSInterstatialID)
        .field("FB_IOSRewardedID", &AdFacade::FB_IOSRewardedID)
        .field("ZelvoAndroidID", &AdFacade::ZelvoAndroidID)
        .field("ZelvoIOS_ID", &AdFacade::ZelvoIOS_ID)
        .op("Hide_Banner", &AdFacade::Hide_Banner)
        .op("Default_Hide_Banner", &AdFacade::Default_Hide_Banner)
        .op("Show_Interstatial", &AdFacade::Show_Interstatial)
        .op("Show_Rewarded_Video", &AdFacade::Show_Rewarded_Video)
        .op("Show_Mediation_Interstatial", &AdFacade::Show_Mediation_Interstatial)
        .op("Show_Zelvo_video_Ad", &AdFacade::Show_Zelvo_video_Ad)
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
    app_id = AndroidAppID;
    banner_id = AndroidBannerID;
    interstatial_id = AndroidInterstatialID;
    rewarded_id = AndroidRewardedID;
    fb_banner_id = FBAndroidBannerID;
    fb_interstatial_id = FBAndroidInterstatialID;
    fb_rewarded_id = FBAndroidRewardedID;
    zelvo_ad_id = ZelvoAndroidID;
}

// BannerPosition is a 32-bit int, so every number a scene sends is a value (most of them
// unnamed, which the requests answer with their log line).
void AdFacade::show_banner_at(int pos)
{
    ShowBanner(static_cast<BannerPosition>(pos));
}
void AdFacade::show_mediation_banner_at(int pos)
{
    Show_Mediation_Banner(static_cast<BannerPosition>(pos));
}

AdsManager& AdFacade::manager() const
{
    return object().require<AdsManager>();
}

// [SECTION] Requests from the stages

void AdFacade::ShowBanner(BannerPosition pos)
{
    AdsManager& m = manager();
    m.Hide_FB_Banner();
    switch (pos) {
        case TopSmart:
            m.Banner_Top_Smart();
            break;
        case BottomSmart:
            m.Banner_Bottom_Smart();
            break;
        case TopLeft:
            m.Banner_Top_Left();
            break;
        case TopCcenter:
            m.Banner_Top_Center();
            break;
        case TopRight:
            m.Banner_Top_Right();
            break;
        case BottomLeft:
            m.Banner_Bottom_Left();
            break;
        case BottomRight:
            m.Banner_Bottom_Right();
            break;
        case BottomCenter:
            m.Banner_Bottom_Center();
            break;
        default:
            log("Default Banner");
            break;
    }
}

void AdFacade::Hide_Banner()
{
    manager().Hide_Banner();
}

void AdFacade::Default_Hide_Banner()
{
    AdsManager& m = manager();
    m.Hide_FB_Banner();
    m.Hide_Banner();
}

void AdFacade::Show_Interstatial()
{
    manager().Show_Admob_Interstatial();
}
void AdFacade::Show_Rewarded_Video()
{
    manager().Show_Rewarded_Video();
}

void AdFacade::Show_Mediation_Banner(BannerPosition pos)
{
    Hide_Banner();
    if (pos == BottomSmart) {
        manager().ShowMediationBanner_Bottom();
    } else if (pos == TopSmart) {
        manager().ShowMediationBanner_Top();
    } else {
        log("Default Mediation Banner");
    }
}

void AdFacade::Show_Mediation_Interstatial()
{
    manager().ShowMediationInterstatial();
}
void AdFacade::Show_Zelvo_video_Ad()
{
    manager().Show_Zelvo_Video_Ad();
}
