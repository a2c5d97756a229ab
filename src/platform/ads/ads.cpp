/*
 * Words an ad request's tags and rating for the log, and looks up the installed ad providers.
 */
#include "platform/ads/ads.hpp"

#include "platform/runtime/world.hpp"

namespace candy::ads {

const char* rating_name(ContentRating rating)
{
    switch (rating) {
        case ContentRating::G:
            return "G";
        case ContentRating::PG:
            return "PG";
        case ContentRating::T:
            return "T";
        case ContentRating::MA:
            return "MA";
    }
    // Reached only by a value outside the four enumerators.
    return "?";
}

std::string AdRequest::tags() const
{
    std::string out;
    // An empty `out` means this is the first tag, so no comma leads the list.
    auto add = [&out](const std::string& tag) { out += (out.empty() ? "" : ", ") + tag; };
    if (child_directed) add("child-directed");
    if (under_age_of_consent) add("under the age of consent");
    if (max_content_rating)
        add(std::string("max ad content rating ") + rating_name(*max_content_rating));
    return out.empty() ? "plain" : out;
}

Providers& providers(const World& world)
{
    Providers* p = world.services().find<Providers>();
    // Throwing here lets callers take a reference; the pointers inside it can still be null.
    if (!p) throw SceneError("no ad providers are installed");
    return *p;
}

}  // namespace candy::ads
