// The simulated ad providers. They behave like real networks: a load completes after a
// latency and fills or fails by configuration (or by a seeded chance), every load fails while
// the device is unreachable, the primary network reports from a thread of its own, and what
// is shown is drawn over the game (a banner strip, a full-screen interstitial with a close
// button that appears after a moment, a rewarded video with a countdown).
//
// The configuration (--ads FILE, or ad_config in code), every key optional:
//
//   {"seed": 1, "reachable": true, "manual": false,
//    "primary":   {"banner": K, "interstitial": K, "rewarded": K},
//    "secondary": {"banner": K, "interstitial": K, "rewarded": K},
//    "video": K plus {"showable": true},
//    "close_button": 1.0,   seconds until an interstitial's close button appears
//    "video_seconds": 5.0,  a rewarded video's countdown
//    "close_after": 3.0,    a shown ad closes this long after its close button appears;
//                           null: only a tap on it or a "close" event closes it
//    "reward": {"type": "coins", "amount": 10}}
//
//   K = {"latency": 1.0, "fill": true | false | chance 0..1, "message": "No fill"}
//   A latency of null (or "manual": true for all) leaves a load pending until a "load now" or
//   "fail now" settles it.
//
// Over a full-screen ad the game gets no taps and no back key; a tap on the close button or
// the back key (once the button is up) closes it. The rest of the touch that closed it, and
// 0.3 s after, reach the game no more than the ad did. The dump's "ads" section: reachable,
// banner_shown and banners (network, position, size, rect: x, y, w, h in reference pixels),
// showing, and per kind: loaded, shown, loads_requested, loads_pending; and per kind the last
// request's tags (requests: child_directed, under_age_of_consent, max_ad_content_rating; null
// before the first). The log gets "ad request: KIND, TAGS" for each load asked for, the video
// service's own loads too.
//
// Script events ({"ads": {...}}), any combination:
//   {"load_now": "primary.interstitial"}          settle pending loads (a kind, or "all")
//   {"fail_now": "all", "message": "No fill"}
//   {"close": true}                               close the ad on screen
//   {"offline": true}                             the device loses (or, false, gets) its network
//   and {"reachability": true | false}.
#pragma once

#include "platform/ads/ads.hpp"
#include "platform/engine/fwd.hpp"
#include "platform/layout/fwd.hpp"
#include "platform/runtime/fwd.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace candy::ads {

// Installs the providers on the engine's world, with the frame hook (clocks, the primary
// network's hand-over to the main loop), the overlay hook and the "ads" dump section. Throws
// InputError naming the key for a bad configuration.
void install_ad_simulation(Engine& engine, const JsonDoc& config);  // a file, read with its places
void install_ad_simulation(Engine& engine, const nlohmann::json& config);
// A configuration written in code (tests, the soak) as a document, read as a file of it would be.
JsonDoc ad_config(const nlohmann::json& config);
// Reads a configuration as install_ad_simulation does, installing nothing (the fuzzer).
void check_ad_config(const JsonDoc& config);
// A script event: {"ads": {...}}'s value, or {"reachability": ...}. A malformed one is
// reported in the log and changes nothing.
void handle_ads_event(Engine& engine, const nlohmann::json& value);

// Where every full-screen ad puts its close button, in reference pixels (720 x 1280): the game
// keeps what a child may tap out of this corner, so that a second tap there after the ad has
// gone finds nothing.
struct CloseButtonRect {
    float x = 610, y = 40, w = 80, h = 80;
};
inline constexpr CloseButtonRect kCloseButton{};
// The same corner of the screen's clear area (Input::clear_area), where the ad puts it on a
// screen of another shape or with a notch: as far from the top and right edges as on 9:16.
CloseButtonRect close_button_in(const ReferenceBox& clear);

enum class AdKind {
    PrimaryBanner,
    PrimaryInterstitial,
    PrimaryRewarded,
    SecondaryBanner,
    SecondaryInterstitial,
    SecondaryRewarded,
    Video,
};
constexpr int kAdKinds = 7;
const char* kind_name(AdKind kind);  // "primary.banner", ...
std::optional<AdKind> kind_from_name(const std::string& name);

// For tests and the script events: drive the simulation directly.
class Simulation {
public:
    // The simulation installed on this engine, or null.
    static Simulation* of(Engine& engine);

    // Settles the pending loads of a kind (all kinds when none) at the next hand-over.
    void load_now(std::optional<AdKind> kind = std::nullopt);
    void fail_now(std::optional<AdKind> kind, const std::string& message);
    // Closes the ad on screen (the topmost one); false when none is.
    bool close_shown();
    void set_reachable(bool reachable);

    std::size_t pending_loads(AdKind kind) const;
    // Loads asked for so far, and the last request made (none before the first).
    int loads_requested(AdKind kind) const;
    std::optional<AdRequest> last_request(AdKind kind) const;
    int shown_count(AdKind kind) const;
    // The full-screen ad on screen, if any.
    std::optional<AdKind> showing() const;
    // The thread from which the primary network hands its events to the main loop.
    std::thread::id primary_thread() const;
    // The dump's "ads" section.
    nlohmann::json state() const;

    struct Impl;
    explicit Simulation(Impl& impl) : impl_(impl) {}

private:
    Impl& impl_;
};

}  // namespace candy::ads
