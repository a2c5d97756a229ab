// Small pieces the ad components share.
#pragma once

#include "platform/ads/ads.hpp"

#include <memory>
#include <string>

namespace ad_shared {

// Every request the game makes: the players are children, so each carries every tag a store's
// programme for families asks for (ads.hpp says what each means).
inline candy::ads::AdRequest child_directed_request()
{
    return candy::ads::AdRequest::plain()
        .tagged_for_child_directed_treatment()
        .tagged_under_age_of_consent()
        .rated_at_most(candy::ads::ContentRating::G);
}

// Disposes an ad that can report nothing more (it failed, or it closed), and forgets it if it
// is still the current one; a newer ad in the slot is left alone.
template <class Ad>
void dispose_spent(const std::weak_ptr<Ad>& spent, std::shared_ptr<Ad>& current)
{
    if (auto ad = spent.lock()) {
        ad->dispose();
        if (current == ad) current.reset();
    }
}

// A reward amount in general decimal notation: "2.5", "10" (shortest form that reads back).
std::string amount(double value);

}  // namespace ad_shared
