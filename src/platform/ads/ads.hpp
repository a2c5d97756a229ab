// The three ad providers as the game's ad code reaches them: the primary ad network, the
// secondary ad network and the video-ads service. Only interfaces live here; the simulation
// behind them (simulation/simulation.hpp) stands in for the real networks.
//
// Threads and the main loop:
//   - primary network:   reports from a thread of its own; the platform carries every event
//                        onto the main loop (frame step 2) before a handler runs.
//   - secondary network: runs its callbacks on the main loop through the scene object an ad
//                        is registered with; none once that object is gone.
//   - video-ads service: polled from the main loop; its finish callback runs on the main loop.
#pragma once

#include "platform/runtime/ids.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace candy::ads {

// How far an ad's content may go, in the ratings the networks give their ads: G for every
// audience, the youngest too; PG with a parent's guidance; T for teens; MA for adults.
enum class ContentRating { G, PG, T, MA };
const char* rating_name(ContentRating rating);  // "G", ...

// A request to an ad provider: a primary or secondary network's load, or the video-ads
// service's (set once, at its start-up, since it loads on its own). The game is for children,
// so the game's ad code tags every request three ways, as a store's programme for families asks:
// directed at children (no ad chosen from a profile of the player), from a player under the age of
// consent (nothing about the player kept or passed on), and no ad rated above G. A plain request
// lets a network treat a child as an adult.
struct AdRequest {
    bool child_directed = false;
    bool under_age_of_consent = false;
    std::optional<ContentRating> max_content_rating;  // none: whatever the network has

    static AdRequest plain() { return {}; }
    AdRequest tagged_for_child_directed_treatment() const
    {
        AdRequest r = *this;
        r.child_directed = true;
        return r;
    }
    AdRequest tagged_under_age_of_consent() const
    {
        AdRequest r = *this;
        r.under_age_of_consent = true;
        return r;
    }
    AdRequest rated_at_most(ContentRating rating) const
    {
        AdRequest r = *this;
        r.max_content_rating = rating;
        return r;
    }
    // Its tags in words, as the log shows them: "child-directed, under the age of consent, max
    // ad content rating G", or "plain".
    std::string tags() const;
};

// [SECTION] Primary network

enum class BannerSize { Standard, Smart };
enum class BannerPlace { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

enum class AdEvent {
    Loaded,
    FailedToLoad,
    Opening,
    Started,   // rewarded video only
    Rewarded,  // rewarded video only
    Closed,
    LeavingApplication,
};

// What an event carries; only the fields of its kind are set.
struct AdEventData {
    std::string message;       // FailedToLoad
    std::string reward_type;   // Rewarded
    double reward_amount = 0;  // Rewarded
};

// A handler gets the object that reported (the sender) and the event's data. It runs on the
// main loop, once per event.
using AdHandler = std::function<void(const void* sender, const AdEventData&)>;
using HandlerId = std::uint64_t;

class PrimaryBanner {
public:
    virtual ~PrimaryBanner() = default;
    // A loaded banner shows itself, unless it has been hidden before.
    virtual void load(const AdRequest& request) = 0;
    // Stays hidden until the network shows a new banner.
    virtual void hide() = 0;
    // Takes it off the screen for good and releases it.
    virtual void destroy() = 0;
};

class PrimaryInterstitial {
public:
    virtual ~PrimaryInterstitial() = default;
    // Events: Loaded, FailedToLoad, Opening, Closed, LeavingApplication.
    virtual HandlerId on(AdEvent event, AdHandler handler) = 0;
    virtual void load(const AdRequest& request) = 0;
    // True only while a loaded interstitial has not been shown.
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
};

// The network's single rewarded-video object: every load is seen by everyone holding it, and
// every attached handler receives every event.
class PrimaryRewardedVideo {
public:
    virtual ~PrimaryRewardedVideo() = default;
    virtual HandlerId on(AdEvent event, AdHandler handler) = 0;
    virtual void remove_handler(HandlerId id) = 0;
    // A load while one is loading or loaded is the network's business (it keeps that one).
    virtual void load(const AdRequest& request, const std::string& unit_id) = 0;
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
};

class PrimaryNetwork {
public:
    virtual ~PrimaryNetwork() = default;
    virtual void initialize(const std::string& app_id) = 0;
    virtual std::shared_ptr<PrimaryBanner> create_banner(const std::string& unit_id,
                                                         BannerSize size, BannerPlace place) = 0;
    virtual std::shared_ptr<PrimaryInterstitial> create_interstitial(
        const std::string& unit_id) = 0;
    // The same object on every call, for the whole process.
    virtual std::shared_ptr<PrimaryRewardedVideo> rewarded_video() = 0;
};

// [SECTION] Secondary network

enum class BannerEdge { Top, Bottom };

// Which callbacks an ad kind reports: banners the first four; interstitials also closed and
// activity destroyed; rewarded videos also closed.
struct SecondaryCallbacks {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> closed;
    std::function<void()> activity_destroyed;
};

class SecondaryAd {
public:
    virtual ~SecondaryAd() = default;
    // Callbacks run on the main loop through this object, and stop once it is destroyed.
    virtual void register_with(GameObject& object) = 0;
    virtual void set_callbacks(SecondaryCallbacks callbacks) = 0;
    virtual void load(const AdRequest& request) = 0;
    // Released: it reports nothing more.
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;
};

class SecondaryBanner : public SecondaryAd {
public:
    virtual void show(BannerEdge edge) = 0;
};

class SecondaryInterstitial : public SecondaryAd {
public:
    virtual void show() = 0;
};

class SecondaryRewardedVideo : public SecondaryAd {
public:
    virtual void show() = 0;
};

class SecondaryNetwork {
public:
    virtual ~SecondaryNetwork() = default;
    // The network's only banner size: full width, 50 pixels high.
    virtual std::shared_ptr<SecondaryBanner> create_banner_view(
        const std::string& placement_id) = 0;
    virtual std::shared_ptr<SecondaryInterstitial> create_interstitial_ad(
        const std::string& placement_id) = 0;
    // Created with no reward data.
    virtual std::shared_ptr<SecondaryRewardedVideo> create_rewarded_video_ad(
        const std::string& placement_id) = 0;
};

// [SECTION] Video-ads service

enum class ShowResult { Failed, Skipped, Finished };

// What a placement holds now; it may or may not be an ad that can be shown.
struct PlacementContent {
    std::string placement;
    bool showable = false;
};

class VideoService {
public:
    virtual ~VideoService() = default;
    // The service fills its placements on its own (the first time one is asked about, and
    // again after a failure or a show): every load it makes carries `request`.
    virtual void initialize(const std::string& game_id, bool test_mode,
                            const AdRequest& request) = 0;
    virtual bool is_ready(const std::string& placement) const = 0;
    virtual std::optional<PlacementContent> content(const std::string& placement) const = 0;
    // Shows a showable content; the finish callback (if any) runs on the main loop.
    virtual void show(const PlacementContent& content,
                      std::function<void(ShowResult)> finished = nullptr) = 0;
};

// [SECTION] Reaching them

// Installed as a world service by whoever provides the ads (the simulation here).
struct Providers {
    PrimaryNetwork* primary = nullptr;
    SecondaryNetwork* secondary = nullptr;
    VideoService* video = nullptr;
    // Whether a full-screen ad (an interstitial or a video) covers the game now; the game's
    // own helpers keep out of its way.
    std::function<bool()> full_screen_showing;
};

// The providers installed on this world; none is a scene-content error.
Providers& providers(const World& world);

}  // namespace candy::ads
