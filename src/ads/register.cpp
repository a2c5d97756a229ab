#include "ads/register.hpp"

#include "ads/AdsManager.hpp"
#include "ads/OrvaneAds.hpp"

void register_ads_components(candy::ComponentRegistry& r)
{
    r.add<OrvaneAds>();
    r.add<AdsManager>();
}
