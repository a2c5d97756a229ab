// Small pieces the ad components share.
#pragma once

#include "platform/ads/ads.hpp"

#include <string>

namespace ads_text {

// Every request the game makes: the players are children.
inline candy::ads::AdRequest child_directed_request()
{
    return candy::ads::AdRequest::plain().tagged_for_child_directed_treatment();
}

// A reward amount in general decimal notation: "2.5", "10" (shortest form that reads back).
std::string amount(double value);

}  // namespace ads_text
