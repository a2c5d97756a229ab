// The game without ads (-DCANDY_ADS=OFF), for stores and families that want none. No ad network
// is installed, and the ads object's components stand in for the real ones under their names,
// so every scene loads and checks as it is:
//   - the facade answers every request of the stages with nothing;
//   - the manager only keeps the ads object across scene loads, so that every stage finds the
//     facade as it would with ads (a later scene's copy goes as a duplicate, as ever);
//   - the rewarded-video button takes its object off the page: no gift box, so no video and no
//     gift.
#include "ads/ad_facade.hpp"
#include "ads/ads_manager.hpp"
#include "ads/register.hpp"
#include "ads/rewarded_video_button.hpp"
#include "platform/runtime/world.hpp"

namespace {

class NoAdsManager : public candy::Component {
public:
    static constexpr const char* kTypeName = AdsManager::kTypeName;
    static void reflect(candy::Reflect<NoAdsManager>& r)
    {
        r.field("placementId", &NoAdsManager::video_placement);
    }
    void on_create() override
    {
        // The facade has already removed a duplicate ads object.
        if (!object().destroyed()) world().keep_across_loads(object());
    }
    std::string video_placement;  // the scene's setting, read and left alone
};

class NoGiftBox : public candy::Component {
public:
    static constexpr const char* kTypeName = RewardedVideoButton::kTypeName;
    static void reflect(candy::Reflect<NoGiftBox>& r)
    {
        r.field("placementId", &NoGiftBox::video_placement)
            .op("Show_After_Gate", &NoGiftBox::nothing);
    }
    void on_create() override { object().set_active(false); }
    void nothing() {}
    std::string video_placement;
};

}  // namespace

void AdFacade::show_banner(BannerPosition) {}
void AdFacade::hide_banner() {}
void AdFacade::hide_all_banners() {}
void AdFacade::show_interstitial() {}
void AdFacade::show_rewarded_video() {}
void AdFacade::show_mediation_banner(BannerPosition) {}
void AdFacade::show_mediation_interstitial() {}
void AdFacade::show_video_ad() {}

void register_ads_components(candy::ComponentRegistry& r)
{
    r.add<AdFacade>();
    r.add<NoAdsManager>();
    r.add<NoGiftBox>();
}
