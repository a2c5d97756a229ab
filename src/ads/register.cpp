/*
 * Puts the ad component types into the caller's registry, which scene files draw on.
 */
#include "ads/register.hpp"

#include "ads/AdsManager.hpp"
#include "ads/OrvaneAds.hpp"
#include "ads/Orvane_Rewarded_Canvas.hpp"

void register_ads_components(candy::ComponentRegistry& r)
{
    r.add<OrvaneAds>();
    r.add<AdsManager>();
    r.add<Orvane_Rewarded_Canvas>();
}
