/*
 * Registers the ad components for builds with ads; no_ads.cpp defines the same function for builds
 * without.
 */
#include "ads/register.hpp"

#include "ads/ad_facade.hpp"
#include "ads/ads_manager.hpp"
#include "ads/rewarded_video_button.hpp"

void register_ads_components(candy::ComponentRegistry& r)
{
    r.add<AdFacade>();
    r.add<AdsManager>();
    r.add<RewardedVideoButton>();
}
