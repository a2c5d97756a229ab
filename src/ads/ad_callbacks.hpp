// How the ad components hear their providers. An ad can outlive the component that asked for
// it (the primary network's one rewarded video is shared by the manager and every button;
// a secondary ad is still loading when its scene goes), so every callback holds its component
// through a ComponentRef: one that arrives after the component is gone finds nothing and does
// nothing.
#pragma once

#include "ads/ad_shared.hpp"
#include "platform/ads/ads.hpp"
#include "platform/runtime/world.hpp"
#include "platform/system/system.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ad_callbacks {

// A primary network's handler that runs `handler` of `owner`, under the runtime's guard named
// `name`, while the owner lives.
template <class Owner>
candy::ads::AdHandler bind(Owner& owner,
                           void (Owner::*handler)(const void*, const candy::ads::AdEventData&),
                           const char* name)
{
    return [self = candy::ComponentRef(&owner), handler, name](
               const void* sender, const candy::ads::AdEventData& args) {
        Owner* o = self.as<Owner>();
        if (!o) return;
        o->world().guard(o, name, [&] { (o->*handler)(sender, args); });
    };
}

// One of an owner's handlers for a primary ad's event, and the name its errors are logged under.
template <class Owner>
struct Handler {
    candy::ads::AdEvent event;
    void (Owner::*handler)(const void*, const candy::ads::AdEventData&);
    const char* name;
};

// Attaches each handler of the list to the ad; their ids, for taking them off again.
template <class Owner, class Ad, std::size_t N>
std::vector<candy::ads::HandlerId> listen(Owner& owner, Ad& ad,
                                          const std::array<Handler<Owner>, N>& handlers)
{
    std::vector<candy::ads::HandlerId> ids;
    ids.reserve(N);
    for (const Handler<Owner>& h : handlers)
        ids.push_back(ad.on(h.event, bind(owner, h.handler, h.name)));
    return ids;
}

// The seven events of the primary network's rewarded video, each to the owner's on_video_
// handler of that event. The manager and every rewarded-video button listen to the one video.
template <class Owner>
constexpr std::array<Handler<Owner>, 7> rewarded_video_handlers()
{
    using candy::ads::AdEvent;
    return {{
        {AdEvent::Loaded, &Owner::on_video_loaded, "HandleRewardBasedVideoLoaded"},
        {AdEvent::FailedToLoad, &Owner::on_video_failed_to_load,
         "HandleRewardBasedVideoFailedToLoad"},
        {AdEvent::Opening, &Owner::on_video_opened, "HandleRewardBasedVideoOpened"},
        {AdEvent::Started, &Owner::on_video_started, "HandleRewardBasedVideoStarted"},
        {AdEvent::Rewarded, &Owner::on_video_rewarded, "HandleRewardBasedVideoRewarded"},
        {AdEvent::Closed, &Owner::on_video_closed, "HandleRewardBasedVideoClosed"},
        {AdEvent::LeavingApplication, &Owner::on_video_left_app,
         "HandleRewardBasedVideoLeftApplication"},
    }};
}

// What a secondary-network ad logs and how its owner answers. Each report is logged first, as
// "<name> loaded.", "<name> failed to load with error: <error>", "<name> logged impression.",
// "<name> clicked." and, for kinds that close, `closed_line`; the answers follow.
template <class Owner, class Ad>
struct SecondaryReplies {
    std::string name;         // "Banner", "Interstitial ad", "RewardedVideo ad"
    std::string closed_line;  // empty: the kind reports no close (a banner)
    // Where the owner holds its current ad of the kind. An ad that has failed or closed can
    // report nothing more: it is disposed, and forgotten there unless a newer one has taken
    // its place. Kept, spent ads would pile up while there is no fill.
    std::shared_ptr<Ad> Owner::*current = nullptr;
    // The owner's operation that asks for a new ad, called 5 s after a failure while the
    // network can be reached.
    const char* retry = nullptr;
    std::function<void(Owner&)> loaded;
    std::function<void(Owner&)> closed;  // before the spent ad is disposed
    // An interstitial's activity went without a close; nothing is logged for it but the answer.
    std::function<void(Owner&)> activity_destroyed;
};

template <class Owner, class Ad>
candy::ads::SecondaryCallbacks secondary(Owner& owner, const std::shared_ptr<Ad>& ad,
                                         SecondaryReplies<Owner, Ad> replies)
{
    candy::ComponentRef self(&owner);
    // The owner, still alive, after its line is logged; null once it is gone.
    auto say = [self](const std::string& line) -> Owner* {
        Owner* o = self.as<Owner>();
        if (o) o->world().log(line);
        return o;
    };
    auto dispose = [spent = std::weak_ptr<Ad>(ad), current = replies.current](Owner& o) {
        if (current) ad_shared::dispose_spent(spent, o.*current);
    };
    const std::string& n = replies.name;
    candy::ads::SecondaryCallbacks c{
        .loaded =
            [say, line = n + " loaded.", answer = replies.loaded] {
                if (Owner* o = say(line); o && answer) answer(*o);
            },
        .failed =
            [say, dispose, line = n + " failed to load with error: ", retry = replies.retry](
                const std::string& error) {
                Owner* o = say(line + error);
                if (!o) return;
                dispose(*o);
                candy::World& w = o->world();
                if (retry && w.services().get<candy::System>().reachable())
                    w.invoke(*o, retry, 5.0f);
            },
        .impression = [say, line = n + " logged impression."] { say(line); },
        .clicked = [say, line = n + " clicked."] { say(line); },
    };
    if (!replies.closed_line.empty())
        c.closed = [say, dispose, line = replies.closed_line, answer = replies.closed] {
            Owner* o = say(line);
            if (!o) return;
            if (answer) answer(*o);
            dispose(*o);
        };
    if (replies.activity_destroyed)
        c.activity_destroyed = [self, answer = replies.activity_destroyed] {
            if (Owner* o = self.as<Owner>()) answer(*o);
        };
    return c;
}

}  // namespace ad_callbacks
