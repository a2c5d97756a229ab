// What the three simulated networks share: the clock, the loads in flight, the full-screen ads
// on screen (and the input they hold back from the game), the banners, the counts the dump
// shows, and the hand-over of reports to the primary network's thread and the main loop.
#pragma once

#include "platform/ads/simulation/config.hpp"
#include "platform/ads/simulation/report_thread.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/engine/engine.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace candy::ads {

namespace sim {
class PrimarySim;
class SecondarySim;
class VideoSim;

// Sizes in reference pixels (two to the density-independent pixel of a 360-wide phone):
// standard 320 x 50, smart the full width at 50 high.
constexpr float kBannerHeight = 100;
constexpr float kStandardWidth = 640;
// The whole reference layout, which the smart banner spans and a full-screen ad covers.
constexpr float kFullWidth = kReferenceWidth, kFullHeight = kReferenceHeight;
}  // namespace sim

struct Simulation::Impl : std::enable_shared_from_this<Simulation::Impl> {
    Impl(Engine& e, sim::Config c);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Engine& engine;
    World& world;
    sim::Config config;
    std::mt19937 rng;
    double now = 0;
    Simulation handle;
    Providers providers;
    sim::ReportThread thread;

    // [SECTION] Loads

    // A load waiting for its latency (or for a "load now"). It holds the ad, so an ad that the
    // game has let go of still reports its result.
    struct Job {
        AdKind kind;
        std::string unit;
        double due;
        std::optional<std::pair<bool, std::string>> forced;
        std::function<void(bool ok, const std::string& message)> settle;
    };
    std::vector<Job> jobs;
    std::vector<std::function<void()>> primary_outbox;  // reports for the network's thread
    std::vector<std::function<void()>> main_outbox;     // callbacks run on the main loop

    // A load asked for (any network's, or the video service's): counted, its request kept for
    // the dump and its tags logged.
    void note_request(AdKind kind, const AdRequest& request);
    void start_job(AdKind kind, std::string unit,
                   std::function<void(bool, const std::string&)> settle);
    // Fill or fail: forced, offline, no unit id, or the kind's chance.
    std::pair<bool, std::string> outcome(const Job& j);
    void settle_due_jobs();
    void force(std::optional<AdKind> kind, bool ok, const std::string& message);
    // Queues one event for the network's thread, which carries it onto the main loop.
    void report(std::function<void()> deliver);
    void on_main_loop(std::function<void()> fn) { main_outbox.push_back(std::move(fn)); }

    // [SECTION] Full-screen ads

    // Full-screen ads on screen, the last on top.
    struct Screen {
        AdKind kind;
        double since;
        std::function<void()> reward;  // when the countdown ends (rewarded kinds)
        std::function<void(bool completed)> close;
        bool countdown_over = false;
        double button_since = sim::kNever;
    };
    std::vector<Screen> screens;

    void open_screen(Screen s);
    bool close_top();
    // Video countdowns and rewards; the top ad closes on its own after `close_after`.
    void advance_screens();

    // A tap on the close button closes the ad; no tap reaches the game under a full-screen ad.
    // The back key closes it too once its close button is up, as on a phone.
    ModalInput modal;
    void handle_input();

    // [SECTION] Banners

    struct BannerShown {
        std::string network;
        std::string position;
        std::string size;
        float x, y, w, h;
    };
    std::vector<std::function<std::optional<BannerShown>()>> banners;  // what each banner shows

    // [SECTION] The networks and their counts

    std::unique_ptr<sim::PrimarySim> primary;
    std::unique_ptr<sim::SecondarySim> secondary;
    std::unique_ptr<sim::VideoSim> video;
    std::array<int, kAdKinds> requested{};
    std::array<int, kAdKinds> shown{};
    std::array<std::optional<AdRequest>, kAdKinds> last_request{};
    std::array<int, kAdKinds> loaded{};  // ads loaded and not shown (nor let go) yet

    bool reachable() const;
    // One frame of the simulation (the engine's frame hook): input, loads, screens, then the
    // callbacks for the main loop and the reports for the network's thread.
    void frame(float dt);

    // [SECTION] What the player sees, and the dump (view.cpp)
    nlohmann::json state() const;
    void overlay(DrawList& list) const;
};

namespace sim {

using Impl = Simulation::Impl;

// Where a banner stands is the screen's own clear area, in reference pixels: its edges lie
// outside the safe frame on a screen of another shape (above 0 and below 1280 on a tall one),
// and inside a notch or a home bar. The whole reference layout when the game is gone.
ReferenceBox clear_area_of(const std::weak_ptr<Impl>& sim);
inline float banner_y(const ReferenceBox& clear, bool top)
{
    return top ? clear.y0 : clear.y1 - kBannerHeight;
}

// What every simulated interstitial and rewarded video keeps: the simulation (once it is gone
// the ad reports nothing), its kind, and whether it is loaded, which the dump counts.
class CountedAd {
protected:
    CountedAd(std::weak_ptr<Impl> sim, AdKind kind) : sim_(std::move(sim)), kind_(kind) {}
    ~CountedAd() { set_loaded(false); }
    CountedAd(const CountedAd&) = delete;
    CountedAd& operator=(const CountedAd&) = delete;

    void set_loaded(bool on);

    std::weak_ptr<Impl> sim_;
    AdKind kind_;
    bool loaded_ = false;
};

}  // namespace sim

}  // namespace candy::ads
