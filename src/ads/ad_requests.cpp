// The facade's requests, each handed on to the ad manager on the facade's own object (a build
// without ads answers them in no_ads.cpp).
#include "ads/ad_facade.hpp"
#include "ads/ads_manager.hpp"

// Looked up anew for each request, so the facade holds no pointer to the manager; both must sit on
// the same object.
AdsManager& AdFacade::manager() const
{
    return object().require<AdsManager>();
}

// [SECTION] Requests from the stages

void AdFacade::show_banner(BannerPosition position)
{
    AdsManager& ads = manager();
    // The secondary banner goes first, so that it does not stay up beside the primary one
    // requested below.
    ads.remove_secondary_banner();
    switch (position) {
        case TopSmart:
            ads.banner_top_smart();
            break;
        case BottomSmart:
            ads.banner_bottom_smart();
            break;
        case TopLeft:
            ads.banner_top_left();
            break;
        case TopCenter:
            ads.banner_top_center();
            break;
        case TopRight:
            ads.banner_top_right();
            break;
        case BottomLeft:
            ads.banner_bottom_left();
            break;
        case BottomRight:
            ads.banner_bottom_right();
            break;
        case BottomCenter:
            ads.banner_bottom_center();
            break;
        // Reached by a number outside 0 to 7, such as 8 from a scene button: the secondary banner
        // is already gone, and the primary one stays as it was.
        default:
            log("Default Banner");
            break;
    }
}

void AdFacade::hide_banner()
{
    manager().hide_banner();
}

void AdFacade::hide_all_banners()
{
    AdsManager& ads = manager();
    ads.remove_secondary_banner();
    ads.hide_banner();
}

void AdFacade::show_interstitial()
{
    manager().show_primary_interstitial();
}
void AdFacade::show_rewarded_video()
{
    manager().show_rewarded_video();
}

void AdFacade::show_mediation_banner(BannerPosition position)
{
    // The primary banner is hidden before the position is looked at. BottomSmart (1) and TopSmart
    // (0) then bring up a secondary banner; TopCenter (3), for one, only logs, with the primary
    // banner already hidden.
    hide_banner();
    if (position == BottomSmart) {
        manager().mediation_banner_bottom();
    } else if (position == TopSmart) {
        manager().mediation_banner_top();
    } else {
        log("Default Mediation Banner");
    }
}

void AdFacade::show_mediation_interstitial()
{
    manager().show_mediation_interstitial();
}
void AdFacade::show_video_ad()
{
    manager().show_video_ad();
}
