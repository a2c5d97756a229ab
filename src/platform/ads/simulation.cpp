/*
 * Simulates the three ad providers inside the engine, with no real network behind them. A load
 * becomes a timed job; each frame moves the clock on, reads input for a full-screen ad, settles
 * due jobs and advances the screens. Results leave through two queues: secondary and video
 * callbacks run on the main loop, while primary events pass through a thread that posts them back
 * to the world. Impl holds the shared state and implements all three interfaces; the ad objects
 * keep only weak links to it. Installing must come before anything asks the world for its
 * providers.
 */
#include "platform/ads/simulation.hpp"

#include "platform/render/render.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/time.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace candy::ads {

Providers& providers(const World& world)
{
    Providers* p = world.services().find<Providers>();
    if (!p) throw SceneError("no ad providers are installed");
    return *p;
}

// [SECTION] Kinds and configuration

namespace {

// Indexed by the AdKind value, so the order here must follow the enum. The same names are read
// from configuration events and written to the dump.
constexpr std::array<const char*, kAdKinds> kKindNames = {"primary.banner",
                                                          "primary.interstitial",
                                                          "primary.rewarded",
                                                          "secondary.banner",
                                                          "secondary.interstitial",
                                                          "secondary.rewarded",
                                                          "video"};

// Infinity compares as later than any clock value, so a load without a latency or a video still
// counting down needs no flag of its own.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr const char* kOfflineMessage = "Network Error: the device is not connected";
constexpr const char* kNoUnitMessage = "Invalid request: the ad unit id is empty";

int index(AdKind k)
{
    return static_cast<int>(k);
}

// The latency is read when a load is asked for, the fill chance and message only when it settles.
struct KindConfig {
    std::optional<double> latency = 1.0;  // none: waits for a "load now" / "fail now"
    double fill = 1.0;                    // chance of a fill
    std::string message = "No fill";
};

// These defaults hold for whatever the configuration leaves out. With them a video counts down for
// 5 s and closes itself 3 s later, 8 s in all; an interstitial gets its close button after 1 s and
// is gone after 4 s. An empty close_after leaves a full-screen ad up until something closes it.
struct Config {
    std::uint32_t seed = 1;
    bool reachable = true;
    std::array<KindConfig, kAdKinds> kinds;
    bool video_showable = true;
    double close_button = 1.0;
    double video_seconds = 5.0;
    std::optional<double> close_after = 3.0;
    std::string reward_type = "coins";
    double reward_amount = 10;
};

// The longest wait a setting takes: an hour is already a network that never answers.
constexpr double kLongestSeconds = 3600;

// Turns a JSON document into a Config and stops at the first setting it does not know or accept.
// It keeps a reference to the document, which must therefore outlive the reader; the Config it
// returns does not depend on either.
class ConfigReader {
public:
    explicit ConfigReader(const JsonDoc& doc) : doc_(doc) {}

    [[noreturn]] void bad(const nlohmann::json& v, const std::string& key,
                          const std::string& what) const
    {
        doc_.fail(v, key + ": " + what);
    }

    double seconds(const nlohmann::json& v, const std::string& key) const
    {
        // The negated comparison also turns away NaN, for which a plain test for less than 0 would
        // be false and let it through.
        if (!v.is_number() || v.is_boolean() || !(v.get<double>() >= 0) ||
            v.get<double>() > kLongestSeconds)
            bad(v, key, "must be a number of seconds from 0 to 3600, not " + json_shown(v));
        return v.get<double>();
    }

    bool boolean(const nlohmann::json& v, const std::string& key) const
    {
        if (!v.is_boolean()) bad(v, key, "must be true or false, not " + json_shown(v));
        return v.get<bool>();
    }

    // Overwrites only the settings that are present, so k keeps its defaults for the rest. The key
    // is the dotted path shown in error texts, such as primary.banner, and also tells the video
    // kind from the others.
    void read_kind(KindConfig& k, const nlohmann::json& j, const std::string& key) const
    {
        if (!j.is_object()) bad(j, key, "must be an object");
        for (auto& [name, v] : j.items()) {
            std::string where = key + "." + name;
            if (name == "latency") {
                // Null means that the load waits until it is forced, unlike 0, which lets it
                // settle the next time jobs are looked at.
                k.latency = v.is_null() ? std::nullopt : std::optional<double>(seconds(v, where));
            } else if (name == "fill") {
                if (v.is_boolean()) {
                    // true and false become the chances 1 and 0, so outcome has a single number to
                    // test.
                    k.fill = v.get<bool>() ? 1.0 : 0.0;
                } else if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1) {
                    k.fill = v.get<double>();
                } else {
                    bad(v, where, "must be true, false or a chance from 0 to 1");
                }
            } else if (name == "message") {
                if (!v.is_string()) bad(v, where, "must be a text");
                k.message = v.get<std::string>();
            } else if (name != "showable" || key != "video") {
                // The video kind's "showable" passes without an error here because parse reads it
                // into the Config itself; under any other kind it is rejected.
                bad(v, where, "is not a setting (latency, fill, message)");
            }
        }
    }

    // Starts from the defaults and lays the document's settings over them; a null document leaves
    // all of them as they are.
    Config parse() const
    {
        const nlohmann::json& j = doc_.root();
        Config c;
        if (j.is_null()) return c;
        if (!j.is_object()) doc_.fail(j, "must be a JSON object");
        bool manual = false;
        for (auto& [name, v] : j.items()) {
            if (name == "seed") {
                try {
                    // The range is that of an unsigned 32-bit number, so the cast cannot lose
                    // bits. The catch below adds the setting's name to the error.
                    c.seed = static_cast<std::uint32_t>(json_integer(v, 0, 0xFFFFFFFFLL));
                } catch (const JsonValueError& e) {
                    bad(v, name, e.what());
                }
            } else if (name == "reachable") {
                c.reachable = boolean(v, name);
            } else if (name == "manual") {
                manual = boolean(v, name);
            } else if (name == "primary" || name == "secondary") {
                if (!v.is_object()) bad(v, name, "must be an object");
                // Primary kinds take the indexes 0 to 2 and secondary ones 3 to 5, each in the
                // order of the list below, so a secondary rewarded video lands at 3 + 2 = 5.
                int base = name == "primary" ? 0 : 3;
                for (auto& [kind, kv] : v.items()) {
                    static const char* kinds[] = {"banner", "interstitial", "rewarded"};
                    auto it = std::find(std::begin(kinds), std::end(kinds), kind);
                    if (it == std::end(kinds))
                        bad(kv, name + "." + kind,
                            "is not an ad kind (banner, interstitial, rewarded)");
                    read_kind(c.kinds[base + (it - std::begin(kinds))], kv, name + "." + kind);
                }
            } else if (name == "video") {
                read_kind(c.kinds[index(AdKind::Video)], v, name);
                if (v.contains("showable"))
                    c.video_showable = boolean(v["showable"], "video.showable");
            } else if (name == "close_button") {
                c.close_button = seconds(v, name);
            } else if (name == "video_seconds") {
                c.video_seconds = seconds(v, name);
            } else if (name == "close_after") {
                c.close_after =
                    v.is_null() ? std::nullopt : std::optional<double>(seconds(v, name));
            } else if (name == "reward") {
                JsonFields f(doc_, v, name);
                c.reward_type = f.string("type", c.reward_type);
                c.reward_amount =
                    f.number("amount", c.reward_amount, 0, std::numeric_limits<double>::max());
                f.done();
            } else {
                bad(v, name, "is not a setting");
            }
        }
        // Applied after the loop because it must win over any latency given for a kind. The JSON
        // library walks keys in sorted order, so "manual" is read before "primary", and a latency
        // read later would undo it.
        if (manual)
            for (auto& k : c.kinds) k.latency = std::nullopt;
        return c;
    }

private:
    const JsonDoc& doc_;
};

// [SECTION] The primary network's thread
//
// The primary network reports from a thread of its own. Each frame's reports are handed to
// that thread, which posts them into the main loop's queue; the hand-over waits until the
// thread is done, so a report always reaches the game at step 2 of the same frame (runs
// repeat exactly). On the web there are no threads: the same reports are posted from the
// main loop's timer, which is this frame hook.
class ReportThread {
public:
    ReportThread()
    {
#ifndef __EMSCRIPTEN__
        // Started in the body, when the mutex, the conditions and the flags are already built. In
        // the initializer list the thread could run before they exist, since thread_ is declared
        // ahead of them.
        thread_ = std::thread([this] { run(); });
        id_ = thread_.get_id();
#else
        id_ = std::this_thread::get_id();
#endif
    }
    ~ReportThread()
    {
#ifndef __EMSCRIPTEN__
        {
            // The flag is set under the lock, so the thread cannot test its condition, miss the
            // change and then sleep through the notification. The join has to follow, since
            // destroying a joinable std::thread ends the program.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
#endif
    }
    ReportThread(const ReportThread&) = delete;
    ReportThread& operator=(const ReportThread&) = delete;

    // Blocks the caller until the thread has run all the reports; an empty list returns at once
    // without waking it.
    void hand_over(std::vector<std::function<void()>> reports)
    {
        if (reports.empty()) return;
#ifndef __EMSCRIPTEN__
        std::unique_lock<std::mutex> lock(mutex_);
        for (auto& r : reports) inbox_.push_back(std::move(r));
        wake_.notify_one();
        // Waiting releases the mutex, which lets the thread take the inbox. Both tests are needed:
        // the inbox is empty as soon as the thread swaps it out, while busy_ stays true until the
        // reports have run.
        done_.wait(lock, [&] { return inbox_.empty() && !busy_; });
#else
        // With no thread to hand them to, the reports run here, in the same order.
        for (auto& r : reports) r();
#endif
    }
    std::thread::id id() const
    {
        return id_;
    }

private:
#ifndef __EMSCRIPTEN__
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !inbox_.empty(); });
            // A stop is obeyed only once the inbox is empty, so reports handed over before it
            // still run.
            if (stop_ && inbox_.empty()) return;
            std::vector<std::function<void()>> work;
            work.swap(inbox_);
            // Raised before the mutex is released, so hand_over cannot find an empty inbox and an
            // idle thread while reports are still running.
            busy_ = true;
            lock.unlock();
            for (auto& w : work) w();
            // Destroys the reports and whatever they captured before hand_over is released, so
            // none of it is let go of on this thread while the main loop is running again.
            work.clear();
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::function<void()>> inbox_;
    bool busy_ = false;
    bool stop_ = false;
#endif
    // The worker's id, or on the web the id of the thread that built this object, since the
    // reports run there.
    std::thread::id id_;
};

// Handlers attached to a primary ad, in the order attached.
class HandlerList {
public:
    // Ids count up from 1 and are not reused after a removal, so an old id cannot detach a handler
    // added later.
    HandlerId add(AdEvent e, AdHandler h)
    {
        items_.push_back({next_, e, std::move(h)});
        return next_++;
    }
    void remove(HandlerId id)
    {
        std::erase_if(items_, [&](const Item& i) { return i.id == id; });
    }
    // A handler may attach or detach others while this runs; a detached one is skipped.
    void dispatch(const void* sender, AdEvent e, const AdEventData& d) const
    {
        // Walks a copy, as a handler that attaches or detaches would otherwise invalidate the
        // iteration. A handler attached during the walk is not in the copy and first hears the
        // next event.
        std::vector<Item> copy = items_;
        for (const Item& i : copy) {
            if (i.event != e) continue;
            // Looks the id up again in the live list, which is how a handler detached by an
            // earlier one in the same walk gets skipped.
            bool still = std::any_of(items_.begin(), items_.end(),
                                     [&](const Item& x) { return x.id == i.id; });
            if (still) i.handler(sender, d);
        }
    }

private:
    struct Item {
        HandlerId id;
        AdEvent event;
        AdHandler handler;
    };
    std::vector<Item> items_;
    HandlerId next_ = 1;
};

}  // namespace

// [SECTION] The simulation's state

struct Simulation::Impl : PrimaryNetwork,
                          SecondaryNetwork,
                          VideoService,
                          std::enable_shared_from_this<Simulation::Impl> {
    // The generator reads config and not c, which has been moved from by then; this relies on
    // config being declared before rng. The handle refers back to this object and so must not
    // outlive it.
    Impl(Engine& e, Config c)
        : engine(e), world(e.world()), config(std::move(c)), rng(config.seed), handle(*this)
    {
    }

    Engine& engine;
    World& world;
    Config config;
    std::mt19937 rng;
    double now = 0;
    Simulation handle;
    Providers providers;
    ReportThread thread;

    // A load waiting for its latency (or for a "load now"). It holds the ad, so an ad that the
    // game has let go of still reports its result.
    struct Job {
        AdKind kind;
        std::string unit;
        // A time on the clock of now, infinite when the kind has no latency.
        double due;
        // Set by force: the result and message to give. It makes the job due at once and replaces
        // the tests in outcome.
        std::optional<std::pair<bool, std::string>> forced;
        std::function<void(bool ok, const std::string& message)> settle;
    };
    std::vector<Job> jobs;
    std::vector<std::function<void()>> primary_outbox;  // reports for the network's thread
    std::vector<std::function<void()>> main_outbox;     // callbacks run on the main loop

    // Full-screen ads on screen, the last on top.
    struct Screen {
        AdKind kind;
        double since;
        std::function<void()> reward;  // when the countdown ends (rewarded kinds)
        // Run by close_top after the screen has left the stack; completed tells whether the
        // countdown had ended.
        std::function<void(bool completed)> close;
        bool countdown_over = false;
        // When the close button appears. open_screen sets it for interstitials, advance_screens
        // for videos at the end of their countdown.
        double button_since = kNever;
    };
    std::vector<Screen> screens;

    struct BannerShown {
        std::string network;
        std::string position;
        std::string size;
        float x, y, w, h;
    };
    std::vector<std::function<std::optional<BannerShown>()>> banners;  // what each banner shows

    // Counts load requests, including those an ad drops because it is already loading or loaded,
    // so it can be higher than the number of jobs started.
    std::array<int, kAdKinds> requested{};
    std::array<int, kAdKinds> shown{};
    std::array<bool, kAdKinds> last_child_directed{};
    std::string app_id;
    bool primary_initialized = false;
    std::string game_id;
    bool video_initialized = false;
    struct Placement {
        bool ready = false;
        bool loading = false;
    };
    // Mutable because the service's const queries create the entry of a name they have not met
    // before. A std::map keeps references to an entry valid while others are added.
    mutable std::map<std::string, Placement, std::less<>> placements;
    std::shared_ptr<PrimaryRewardedVideo> rewarded;
    std::array<int, kAdKinds> loaded{};  // ads loaded and not shown (nor let go) yet

    bool reachable() const { return engine.system().reachable(); }

    void start_job(AdKind kind, std::string unit,
                   std::function<void(bool, const std::string&)> settle)
    {
        const KindConfig& k = config.kinds[index(kind)];
        // The due time is fixed when the load is asked for: with now at 10.0 and a latency of 1,
        // the job falls due at 11.0.
        double due = k.latency ? now + *k.latency : kNever;
        jobs.push_back({kind, std::move(unit), due, std::nullopt, std::move(settle)});
    }

    // Decides the result when the job settles, not when it was asked for, so a load requested
    // online fails if the device is offline by then. A forced result comes before the other tests
    // and so works offline and without a unit id.
    std::pair<bool, std::string> outcome(const Job& j)
    {
        if (j.forced) return *j.forced;
        if (!reachable()) return {false, kOfflineMessage};
        // Video jobs are exempt because they carry the game id, which load_placement has already
        // found not to be empty.
        if (j.kind != AdKind::Video && j.unit.empty()) return {false, kNoUnitMessage};
        const KindConfig& k = config.kinds[index(j.kind)];
        // A random number is drawn only for a chance between 0 and 1, so kinds that always or
        // never fill do not shift the seeded sequence. With a fill of 0.25, a draw of 0.1 fills
        // and a draw of 0.6 does not.
        bool fill = k.fill >= 1.0 ||
                    (k.fill > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < k.fill);
        return fill ? std::pair<bool, std::string>{true, ""}
                    : std::pair<bool, std::string>{false, k.message};
    }

    // Splits the jobs into due and waiting ones and puts the waiting ones back before giving any
    // result. A result may start a new load, as load_placement does after a failure; that load
    // joins jobs and is looked at in the next frame, so a latency of 0 cannot loop here.
    void settle_due_jobs()
    {
        std::vector<Job> due;
        std::vector<Job> waiting;
        for (auto& j : jobs)
            (j.forced || j.due <= now + kTimeSlack ? due : waiting).push_back(std::move(j));
        jobs.swap(waiting);
        // Forced ones first, then by due time; equal ones in the order they were asked for.
        auto key = [](const Job& j) { return j.forced ? -kNever : j.due; };
        // A long frame can make several jobs due together: ones due at 2.0 and 1.5 settle as 1.5,
        // then 2.0, whichever was asked for first.
        std::stable_sort(due.begin(), due.end(),
                         [&](const Job& a, const Job& b) { return key(a) < key(b); });
        for (auto& j : due) {
            auto [ok, message] = outcome(j);
            j.settle(ok, message);
        }
    }

    // Marks only the loads waiting now; they settle the next time a frame runs, and later requests
    // are not affected. No kind means every kind, and a second call overwrites the result set by
    // the first.
    void force(std::optional<AdKind> kind, bool ok, const std::string& message)
    {
        for (auto& j : jobs)
            if (!kind || j.kind == *kind) j.forced = {ok, message};
    }

    // Queues one event for the network's thread, which carries it onto the main loop.
    void report(std::function<void()> deliver)
    {
        // The outer function runs on the network's thread and does nothing but post; deliver
        // itself touches ads and handlers and so must wait for the main loop.
        World* w = &world;
        primary_outbox.push_back([w, deliver = std::move(deliver)] { w->post(deliver); });
    }
    // Putting fn in a queue that frame empties keeps a game callback from running inside the
    // game's own call to show.
    void on_main_loop(std::function<void()> fn) { main_outbox.push_back(std::move(fn)); }

    // Only interstitials get a button time here. A video keeps its infinite one until the
    // countdown ends, so it can be neither tapped away nor closed by the timer before that.
    void open_screen(Screen s)
    {
        s.since = now;
        if (s.kind == AdKind::PrimaryInterstitial || s.kind == AdKind::SecondaryInterstitial)
            s.button_since = now + config.close_button;
        screens.push_back(std::move(s));
    }

    // Returns false when nothing is on screen. The screen is taken off the stack before its close
    // function runs, so that function already finds the ad gone.
    bool close_top()
    {
        if (screens.empty()) return false;
        Screen s = std::move(screens.back());
        screens.pop_back();
        if (s.close) s.close(s.countdown_over);
        return true;
    }

    void advance_screens()
    {
        for (std::size_t i = 0; i < screens.size(); ++i) {
            Screen& s = screens[i];
            bool video = s.kind == AdKind::PrimaryRewarded || s.kind == AdKind::SecondaryRewarded ||
                         s.kind == AdKind::Video;
            // Each video counts from its own opening, even when another ad lies over it. Setting
            // countdown_over makes the reward run once, and the slack keeps rounding in the summed
            // frame times from delaying the end by a frame.
            if (video && !s.countdown_over && now - s.since + kTimeSlack >= config.video_seconds) {
                s.countdown_over = true;
                s.button_since = now;
                if (s.reward) s.reward();
            }
        }
        if (!screens.empty() && config.close_after) {
            const Screen& top = screens.back();
            // Only the top ad closes by itself, and at most one does so per frame. During a
            // countdown button_since is infinite and stays infinite with close_after added, so the
            // test fails.
            if (now + kTimeSlack >= top.button_since + *config.close_after) close_top();
        }
    }

    // A tap on the close button closes the ad; no tap reaches the game under a full-screen ad.
    // The back key closes it too once its close button is up, as on a phone.
    ModalInput modal;

    void handle_input()
    {
        InputState& in = engine.input().state();
        // Called in every frame, also with no ad up, so that modal is told both when an ad appears
        // and when it goes.
        PanelInput got = modal.take(in, !screens.empty(), now);
        // Taps and back presses that come before the close button is up are dropped here, which
        // covers the whole countdown of a video.
        if (screens.empty() || now < screens.back().button_since) return;
        if (got.back_pressed) {
            close_top();
        } else if (got.pointer_down) {
            // The button is laid out in reference pixels, so the pointer is converted from screen
            // pixels before the two are compared. A tap right on an edge counts as a hit.
            Vec2 p = screen_to_reference(got.pointer, engine.input().safe_frame());
            const CloseButtonRect c = close_button_in(engine.input().clear_area());
            if (p.x >= c.x && p.x <= c.x + c.w && p.y >= c.y && p.y <= c.y + c.h) close_top();
        }
    }

    // The order matters: the clock moves first, then input, jobs and screens fill the two queues,
    // and the queues are emptied last, so a result leaves the simulation in the same frame in
    // which it came about.
    void frame(float dt)
    {
        now += dt;
        handle_input();
        settle_due_jobs();
        advance_screens();
        std::vector<std::function<void()>> work;
        // Swapped out before the walk, as a callback may show another ad and so add to
        // main_outbox. What it adds runs in the next frame.
        work.swap(main_outbox);
        for (auto& fn : work) world.guard(nullptr, "ad callback", fn);
        std::vector<std::function<void()>> reports;
        // Taken after the callbacks have run, so a primary event caused by one of them still goes
        // out in this frame.
        reports.swap(primary_outbox);
        thread.hand_over(std::move(reports));
    }

    // [SECTION] Primary network
    void initialize(const std::string& id) override
    {
        app_id = id;
        primary_initialized = true;
    }
    std::shared_ptr<PrimaryBanner> create_banner(const std::string& unit_id, BannerSize size,
                                                 BannerPlace place) override;
    std::shared_ptr<PrimaryInterstitial> create_interstitial(const std::string& unit_id) override;
    std::shared_ptr<PrimaryRewardedVideo> rewarded_video() override;

    // [SECTION] Secondary network
    std::shared_ptr<SecondaryBanner> create_banner_view(const std::string& placement_id) override;
    std::shared_ptr<SecondaryInterstitial> create_interstitial_ad(
        const std::string& placement_id) override;
    std::shared_ptr<SecondaryRewardedVideo> create_rewarded_video_ad(
        const std::string& placement_id) override;

    // [SECTION] Video-ads service
    void initialize(const std::string& id, bool /*test_mode*/) override
    {
        game_id = id;
        video_initialized = true;
    }
    // The first question about a name creates its entry and calls load_placement; later ones only
    // look it up. The const_cast is there because the service's queries are const, yet here they
    // can start a load.
    Placement& placement(const std::string& name) const
    {
        auto [it, fresh] = placements.try_emplace(name);
        if (fresh) const_cast<Impl*>(this)->load_placement(name);
        return it->second;
    }
    // The service fills its placements on its own, and tries again after a failure.
    void load_placement(const std::string& name)
    {
        Placement& p = placements[name];
        // Does nothing until the service has been initialised with a game id, and keeps each
        // placement to one running load or one ready ad.
        if (!video_initialized || game_id.empty() || p.loading || p.ready) return;
        p.loading = true;
        ++requested[index(AdKind::Video)];
        // The job is stored inside this object, so a shared link would keep the object alive for
        // as long as the job waits, without end if it has no latency.
        std::weak_ptr<Impl> self = weak_from_this();
        start_job(AdKind::Video, game_id, [self, name](bool ok, const std::string&) {
            auto s = self.lock();
            if (!s) return;
            Placement& p = s->placements[name];
            p.loading = false;
            if (ok) {
                p.ready = true;
            } else {
                // loading was cleared above, so this starts a new job with a fresh latency. At the
                // default of 1 s, an offline device gives one failure and one more request about
                // every second until it is online again.
                s->load_placement(name);
            }
        });
    }
    bool is_ready(const std::string& name) const override { return placement(name).ready; }
    std::optional<PlacementContent> content(const std::string& name) const override
    {
        // An empty result means that no ad is loaded. A filled one may still hold an ad that
        // cannot be shown, as the configuration decides.
        if (!placement(name).ready) return std::nullopt;
        return PlacementContent{name, config.video_showable};
    }
    void show(const PlacementContent& c, std::function<void(ShowResult)> finished) override
    {
        Placement& p = placement(c.placement);
        // The content may have been fetched earlier, so ready is tested again here. A failure is
        // reported through the queue, just as a normal end is, and does not use up a loaded ad.
        if (!c.showable || !p.ready) {
            if (finished) on_main_loop([finished] { finished(ShowResult::Failed); });
            return;
        }
        p.ready = false;
        ++shown[index(AdKind::Video)];
        std::weak_ptr<Impl> self = weak_from_this();
        std::string name = c.placement;
        // Closing queues the result and then asks for the next ad, so the placement starts to fill
        // again only after its ad has left the screen. An ad closed before the countdown ends
        // gives Skipped, otherwise Finished.
        open_screen({.kind = AdKind::Video, .close = [self, name, finished](bool completed) {
                         auto s = self.lock();
                         if (!s) return;
                         if (finished)
                             s->on_main_loop([finished, completed] {
                                 finished(completed ? ShowResult::Finished : ShowResult::Skipped);
                             });
                         s->load_placement(name);
                     }});
    }

    nlohmann::json state() const;
    void overlay(DrawList& list) const;
};

// [SECTION] Primary ad objects

namespace {

using Impl = Simulation::Impl;

const char* place_name(BannerPlace p)
{
    switch (p) {
        case BannerPlace::Top:
            return "top";
        case BannerPlace::Bottom:
            return "bottom";
        case BannerPlace::TopLeft:
            return "top-left";
        case BannerPlace::TopRight:
            return "top-right";
        case BannerPlace::BottomLeft:
            return "bottom-left";
        case BannerPlace::BottomRight:
            return "bottom-right";
    }
    return "?";
}

// Sizes in reference pixels (two to the density-independent pixel of a 360-wide phone):
// standard 320 x 50, smart the full width at 50 high.
constexpr float kBannerHeight = 100;
constexpr float kStandardWidth = 640;
// The whole reference layout, which the smart banner spans and a full-screen ad covers.
constexpr float kFullWidth = kReferenceWidth, kFullHeight = kReferenceHeight;

// Where a banner stands is the screen's own clear area, in reference pixels: its edges lie
// outside the safe frame on a screen of another shape (above 0 and below 1280 on a tall one),
// and inside a notch or a home bar. The whole reference layout when the game is gone.
ReferenceBox clear_area_of(const std::weak_ptr<Impl>& sim);
// In a clear area from 0 to 1280 a bottom banner starts at 1180 and so ends on the lower edge.
float banner_y(const ReferenceBox& clear, bool top)
{
    return top ? clear.y0 : clear.y1 - kBannerHeight;
}

// Whether the banner is on screen is worked out in shown() from three flags and not stored.
// hidden_ and destroyed_ are never cleared, so hiding a banner before its load ends makes it load
// without appearing.
class SimBanner : public PrimaryBanner, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(std::weak_ptr<Impl> sim, std::string unit, BannerSize size, BannerPlace place)
        : sim_(std::move(sim)), unit_(std::move(unit)), size_(size), place_(place)
    {
    }
    void load(const AdRequest& request) override
    {
        auto s = sim_.lock();
        if (!s || destroyed_) return;
        ++s->requested[index(AdKind::PrimaryBanner)];
        s->last_child_directed[index(AdKind::PrimaryBanner)] = request.child_directed;
        // The job holds the banner until it settles. destroyed_ is tested again at that point
        // because destroy may have been called during the latency; a failed load changes nothing.
        auto self = shared_from_this();
        s->start_job(AdKind::PrimaryBanner, unit_, [self](bool ok, const std::string&) {
            if (ok && !self->destroyed_) self->loaded_ = true;
        });
    }
    void hide() override { hidden_ = true; }
    void destroy() override { destroyed_ = true; }

    std::optional<Impl::BannerShown> shown() const
    {
        if (!loaded_ || hidden_ || destroyed_) return std::nullopt;
        // A smart banner spans the screen's clear width; a standard one keeps its size.
        const ReferenceBox clear = clear_area_of(sim_);
        float w = size_ == BannerSize::Smart ? clear.x1 - clear.x0 : kStandardWidth;
        bool top = place_ == BannerPlace::Top || place_ == BannerPlace::TopLeft ||
                   place_ == BannerPlace::TopRight;
        bool left = place_ == BannerPlace::TopLeft || place_ == BannerPlace::BottomLeft;
        bool right = place_ == BannerPlace::TopRight || place_ == BannerPlace::BottomRight;
        // In a clear area from 0 to 720, a banner 640 wide starts at 0 on the left, at 80 on the
        // right and at 40 in the middle.
        float x = left ? clear.x0 : right ? clear.x1 - w : (clear.x0 + clear.x1 - w) / 2;
        return Impl::BannerShown{"primary",
                                 place_name(place_),
                                 size_ == BannerSize::Smart ? "smart" : "standard",
                                 x,
                                 banner_y(clear, top),
                                 w,
                                 kBannerHeight};
    }

private:
    std::weak_ptr<Impl> sim_;
    std::string unit_;
    BannerSize size_;
    BannerPlace place_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
};

template <class Base>
class SimPrimaryAd : public Base, public std::enable_shared_from_this<SimPrimaryAd<Base>> {
public:
    // Common to the primary interstitial and rewarded video: a load makes the ad ready and a show
    // uses it up. The object must be owned by a shared_ptr, because jobs, screens and queued
    // events hold it through shared_from_this.
    SimPrimaryAd(std::weak_ptr<Impl> sim, AdKind kind, std::string unit)
        : sim_(std::move(sim)), kind_(kind), unit_(std::move(unit))
    {
    }
    // An ad let go of while loaded has to leave the count. This works during destruction because
    // set_loaded locks only the simulation, never this object; if the simulation is going as well,
    // the lock fails and the count is left alone.
    ~SimPrimaryAd() override { set_loaded(false); }
    HandlerId on(AdEvent e, AdHandler h) override { return handlers_.add(e, std::move(h)); }
    bool is_loaded() const override { return loaded_; }

    // Keeps the simulation's count of loaded ads for the dump.
    void set_loaded(bool on)
    {
        // Without this test a repeated call would count the same ad twice, or take it off twice.
        if (on == loaded_) return;
        loaded_ = on;
        if (auto s = sim_.lock()) s->loaded[index(kind_)] += on ? 1 : -1;
    }

    void remove(HandlerId id) { handlers_.remove(id); }

    void start_load(const AdRequest& request, const std::string& unit)
    {
        auto s = sim_.lock();
        if (!s) return;
        // Counted and noted before the check for a running load, so a request that is dropped
        // still shows in the figures and in the last child-directed flag.
        ++s->requested[index(kind_)];
        s->last_child_directed[index(kind_)] = request.child_directed;
        if (loading_ || loaded_) return;  // the network keeps the load it has
        loading_ = true;
        auto self = this->shared_from_this();
        s->start_job(kind_, unit, [self](bool ok, const std::string& message) {
            // Cleared for both results. After a failure this is what lets a handler of
            // FailedToLoad start a new load.
            self->loading_ = false;
            if (ok) {
                self->set_loaded(true);
                self->report(AdEvent::Loaded, {});
            } else {
                self->report(AdEvent::FailedToLoad, {.message = message});
            }
        });
    }

    // Does nothing unless an ad is loaded, so a second show without a new load has no effect. The
    // game sees Opening, then Started for a rewarded video, Rewarded once its countdown ends, and
    // Closed last.
    void start_show()
    {
        auto s = sim_.lock();
        if (!s || !loaded_) return;
        set_loaded(false);
        ++s->shown[index(kind_)];
        report(AdEvent::Opening, {});
        auto self = this->shared_from_this();
        // The start time is left out because open_screen sets it. The close function holds the ad,
        // so Closed is still reported when the game has let go of it meanwhile.
        Impl::Screen screen{.kind = kind_,
                            .close = [self](bool) { self->report(AdEvent::Closed, {}); }};
        if (kind_ == AdKind::PrimaryRewarded) {
            report(AdEvent::Started, {});
            // Type and amount are copied at this point. Only the end of the countdown runs this
            // function, so a video closed early reports Closed without Rewarded.
            screen.reward = [self, type = s->config.reward_type, amount = s->config.reward_amount] {
                self->report(AdEvent::Rewarded, {.reward_type = type, .reward_amount = amount});
            };
        }
        s->open_screen(std::move(screen));
    }

    // Queues the event for the network's thread. The handlers are looked up only on delivery, so
    // one attached between the queueing and the delivery still hears the event.
    void report(AdEvent e, AdEventData d)
    {
        auto s = sim_.lock();
        if (!s) return;
        auto self = this->shared_from_this();
        // The sender is cast to the interface type before it turns into a void pointer, so a
        // handler can cast it back to that same type.
        s->report(
            [self, e, d] { self->handlers_.dispatch(static_cast<const Base*>(self.get()), e, d); });
    }

    const std::string& unit() const { return unit_; }

protected:
    std::weak_ptr<Impl> sim_;
    AdKind kind_;
    std::string unit_;
    HandlerList handlers_;
    bool loading_ = false;
    bool loaded_ = false;
};

class SimInterstitial : public SimPrimaryAd<PrimaryInterstitial> {
public:
    using SimPrimaryAd::SimPrimaryAd;
    void load(const AdRequest& request) override { start_load(request, unit_); }
    void show() override { start_show(); }
};

class SimRewarded : public SimPrimaryAd<PrimaryRewardedVideo> {
public:
    using SimPrimaryAd::SimPrimaryAd;
    void remove_handler(HandlerId id) override { remove(id); }
    // The rewarded object is created with an empty unit, so the id has to come with each load.
    void load(const AdRequest& request, const std::string& unit_id) override
    {
        start_load(request, unit_id);
    }
    void show() override { start_show(); }
};

// [SECTION] Secondary ad objects

template <class Base>
class SimSecondaryAd : public Base, public std::enable_shared_from_this<SimSecondaryAd<Base>> {
public:
    SimSecondaryAd(std::weak_ptr<Impl> sim, AdKind kind, std::string placement)
        : sim_(std::move(sim)), kind_(kind), placement_(std::move(placement))
    {
    }
    ~SimSecondaryAd() override { set_loaded(false); }
    void set_loaded(bool on)
    {
        if (on == loaded_) return;
        loaded_ = on;
        if (auto s = sim_.lock()) s->loaded[index(kind_)] += on ? 1 : -1;
    }
    void register_with(GameObject& object) override
    {
        // has_owner_ lets deliver tell an ad that was never registered, which still gets its
        // callbacks, from one whose object is gone, which gets none.
        registered_ = object.ref();
        has_owner_ = true;
    }
    void set_callbacks(SecondaryCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
    void load() override
    {
        auto s = sim_.lock();
        if (!s || disposed_) return;
        ++s->requested[index(kind_)];
        if (loading_ || loaded_) return;
        loading_ = true;
        auto self = this->shared_from_this();
        s->start_job(kind_, placement_, [self](bool ok, const std::string& message) {
            self->loading_ = false;
            // An ad disposed during its latency must not enter the loaded count, as nothing would
            // take it out before the ad is destroyed.
            if (self->disposed_) return;
            if (ok) {
                self->set_loaded(true);
                self->deliver([](SecondaryCallbacks& c) {
                    if (c.loaded) c.loaded();
                });
            } else {
                self->deliver([message](SecondaryCallbacks& c) {
                    if (c.failed) c.failed(message);
                });
            }
        });
    }
    void dispose() override
    {
        // Disposing is final: nothing sets disposed_ back, and load, show and deliver all test it.
        // The loaded count drops too, since the ad can no longer be shown.
        disposed_ = true;
        set_loaded(false);
        visible_ = false;
    }
    bool disposed() const override { return disposed_; }

    // Runs a callback on the main loop through the registered object; none once it is gone.
    void deliver(std::function<void(SecondaryCallbacks&)> call)
    {
        auto s = sim_.lock();
        if (!s) return;
        auto self = this->shared_from_this();
        // The tests inside run on delivery and not when the callback is queued, so disposing the
        // ad or destroying its object in between drops the callback.
        s->on_main_loop([self, call] {
            if (self->disposed_) return;
            if (self->has_owner_) {
                GameObject* owner = self->registered_.get();
                if (!owner || owner->destroyed()) return;
            }
            SecondaryCallbacks c = self->callbacks_;  // a callback may set new ones
            call(c);
        });
    }

    // The impression is queued at once and closed when the screen goes. No reward function is set,
    // so the end of a rewarded video's countdown calls nothing, and closed does not tell whether
    // the video ran to its end.
    void start_show()
    {
        auto s = sim_.lock();
        if (!s || !loaded_ || disposed_) return;
        set_loaded(false);
        ++s->shown[index(kind_)];
        deliver([](SecondaryCallbacks& c) {
            if (c.impression) c.impression();
        });
        auto self = this->shared_from_this();
        s->open_screen({.kind = kind_, .close = [self](bool) {
                            self->deliver([](SecondaryCallbacks& c) {
                                if (c.closed) c.closed();
                            });
                        }});
    }

protected:
    std::weak_ptr<Impl> sim_;
    AdKind kind_;
    std::string placement_;
    SecondaryCallbacks callbacks_;
    ObjectRef registered_;
    bool has_owner_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool disposed_ = false;
    bool visible_ = false;
    BannerEdge edge_ = BannerEdge::Bottom;
};

class SimSecondaryBanner : public SimSecondaryAd<SecondaryBanner> {
public:
    using SimSecondaryAd::SimSecondaryAd;
    // A banner stays loaded while it is up, so show can be called again: that moves it to the
    // given edge without a second impression or count.
    void show(BannerEdge edge) override
    {
        auto s = sim_.lock();
        if (!s || !loaded_ || disposed_) return;
        edge_ = edge;
        if (!visible_) {
            visible_ = true;
            ++s->shown[index(kind_)];
            deliver([](SecondaryCallbacks& c) {
                if (c.impression) c.impression();
            });
        }
    }
    std::optional<Impl::BannerShown> shown() const
    {
        if (!visible_ || disposed_) return std::nullopt;
        bool top = edge_ == BannerEdge::Top;
        const ReferenceBox clear = clear_area_of(this->sim_);
        return Impl::BannerShown{"secondary",  top ? "top" : "bottom", "50",
                                 clear.x0,     banner_y(clear, top),   clear.x1 - clear.x0,
                                 kBannerHeight};
    }
};

ReferenceBox clear_area_of(const std::weak_ptr<Impl>& sim)
{
    auto s = sim.lock();
    if (!s) return {};
    return s->engine.input().clear_area();
}

class SimSecondaryInterstitial : public SimSecondaryAd<SecondaryInterstitial> {
public:
    using SimSecondaryAd::SimSecondaryAd;
    void show() override { start_show(); }
};

class SimSecondaryRewarded : public SimSecondaryAd<SecondaryRewardedVideo> {
public:
    using SimSecondaryAd::SimSecondaryAd;
    void show() override { start_show(); }
};

}  // namespace

std::shared_ptr<PrimaryBanner> Simulation::Impl::create_banner(const std::string& unit_id,
                                                               BannerSize size, BannerPlace place)
{
    auto b = std::make_shared<SimBanner>(weak_from_this(), unit_id, size, place);
    std::weak_ptr<SimBanner> weak = b;
    // The list holds the banner weakly, so it does not keep one on screen that the game has let go
    // of; such an entry just yields nothing from then on.
    banners.push_back([weak]() -> std::optional<BannerShown> {
        auto b = weak.lock();
        return b ? b->shown() : std::nullopt;
    });
    return b;
}

std::shared_ptr<PrimaryInterstitial> Simulation::Impl::create_interstitial(
    const std::string& unit_id)
{
    return std::make_shared<SimInterstitial>(weak_from_this(), AdKind::PrimaryInterstitial,
                                             unit_id);
}

std::shared_ptr<PrimaryRewardedVideo> Simulation::Impl::rewarded_video()
{
    // Created on the first call and held here too, so the object and its handlers outlive any one
    // caller. A handler therefore stays attached until it is removed by its id.
    if (!rewarded) {
        auto r = std::make_shared<SimRewarded>(weak_from_this(), AdKind::PrimaryRewarded, "");
        rewarded = r;
    }
    return rewarded;
}

std::shared_ptr<SecondaryBanner> Simulation::Impl::create_banner_view(
    const std::string& placement_id)
{
    auto b = std::make_shared<SimSecondaryBanner>(weak_from_this(), AdKind::SecondaryBanner,
                                                  placement_id);
    std::weak_ptr<SimSecondaryBanner> weak = b;
    banners.push_back([weak]() -> std::optional<BannerShown> {
        auto b = weak.lock();
        return b ? b->shown() : std::nullopt;
    });
    return b;
}

std::shared_ptr<SecondaryInterstitial> Simulation::Impl::create_interstitial_ad(
    const std::string& placement_id)
{
    return std::make_shared<SimSecondaryInterstitial>(weak_from_this(),
                                                      AdKind::SecondaryInterstitial, placement_id);
}

std::shared_ptr<SecondaryRewardedVideo> Simulation::Impl::create_rewarded_video_ad(
    const std::string& placement_id)
{
    return std::make_shared<SimSecondaryRewarded>(weak_from_this(), AdKind::SecondaryRewarded,
                                                  placement_id);
}

// [SECTION] What the player sees, and the dump

nlohmann::json Simulation::Impl::state() const
{
    nlohmann::json j;
    j["reachable"] = reachable();
    // Made an array explicitly, so that with no banner up the dump holds an empty list and not
    // null.
    nlohmann::json shown_banners = nlohmann::json::array();
    for (const auto& b : banners)
        if (auto s = b())
            shown_banners.push_back({{"network", s->network},
                                     {"position", s->position},
                                     {"size", s->size},
                                     {"rect", {s->x, s->y, s->w, s->h}}});
    j["banner_shown"] = !shown_banners.empty();
    j["banners"] = shown_banners;
    // Names only the ad on top; others lying under it are not listed.
    j["showing"] = screens.empty() ? nlohmann::json(nullptr)
                                   : nlohmann::json(kKindNames[index(screens.back().kind)]);
    nlohmann::json shown_j, requested_j, pending_j;
    for (int i = 0; i < kAdKinds; ++i) {
        shown_j[kKindNames[i]] = shown[i];
        requested_j[kKindNames[i]] = requested[i];
        pending_j[kKindNames[i]] = std::count_if(jobs.begin(), jobs.end(),
                                                 [&](const Job& x) { return index(x.kind) == i; });
    }
    j["shown"] = shown_j;
    j["loads_requested"] = requested_j;
    j["loads_pending"] = pending_j;
    j["primary_initialized"] = primary_initialized;
    j["video_initialized"] = video_initialized;
    nlohmann::json loaded_j;
    for (AdKind k : {AdKind::PrimaryInterstitial, AdKind::PrimaryRewarded,
                     AdKind::SecondaryInterstitial, AdKind::SecondaryRewarded})
        loaded_j[kKindNames[index(k)]] = loaded[index(k)];
    // The video service has no ad objects that could keep a count, so its figure comes from the
    // placements that are ready.
    loaded_j["video"] = std::count_if(placements.begin(), placements.end(),
                                      [](const auto& p) { return p.second.ready; });
    j["loaded"] = loaded_j;
    nlohmann::json ready = nlohmann::json::object();
    for (const auto& [name, p] : placements) ready[name] = p.ready;
    j["video_ready"] = ready;
    return j;
}

namespace {

// Starts from a plain rectangle and turns it into text, so position, colour and name are set as
// for the other items.
DrawItem text(float x, float y, float w, float h, std::string t, float size, Color c,
              const std::string& what)
{
    DrawItem d = ui_rect(x, y, w, h, c, what);
    d.kind = DrawKind::UiText;
    d.text = std::move(t);
    d.font_size = size;
    return d;
}

}  // namespace

void Simulation::Impl::overlay(DrawList& list) const
{
    const Color ink{0.25f, 0.2f, 0.3f, 1};
    // Banners go into the list ahead of the full-screen ads, which follow in stack order, so the
    // ad on top comes last.
    for (const auto& b : banners) {
        auto s = b();
        if (!s) continue;
        std::string what = "ads/" + s->network + " banner";
        list.overlay.push_back(ui_rect(s->x, s->y, s->w, s->h, {1.0f, 0.97f, 0.8f, 1}, what));
        DrawItem icon = ui_rect(s->x + 12, s->y + 10, 80, 80, {1, 1, 1, 1}, what);
        icon.collection = "ui";
        icon.sprite = "sparkle";
        list.overlay.push_back(icon);
        list.overlay.push_back(text(s->x + 100, s->y, s->w - 110, s->h,
                                    "Test ad: " + s->network + " banner", 30, ink, what));
    }
    for (const auto& s : screens) {
        std::string what = std::string("ads/") + kKindNames[index(s.kind)];
        bool video =
            s.kind != AdKind::PrimaryInterstitial && s.kind != AdKind::SecondaryInterstitial;
        list.overlay.push_back(
            ui_rect(0, 0, kFullWidth, kFullHeight, {0.16f, 0.14f, 0.24f, 1}, what));
        list.overlay.push_back(ui_rect(80, 380, 560, 420, {0.98f, 0.85f, 0.9f, 1}, what));
        list.overlay.push_back(text(
            80, 420, 560, 80, video ? "Test video ad" : "Test interstitial ad", 44, ink, what));
        if (video) {
            DrawItem icon = ui_rect(290, 640, 140, 140, {1, 1, 1, 1}, what);
            icon.collection = "ui";
            icon.sprite = "rewarded";
            list.overlay.push_back(icon);
            std::string line;
            if (s.countdown_over) {
                line = "Thanks for watching";
            } else {
                // Adding 0.999 before the fraction is cut off rounds up: with 4.5 s left, 5.499
                // gives 5, and with 0.8 s left, 1.799 gives 1. The max below keeps the text from
                // going under 0.
                int left = static_cast<int>(config.video_seconds - (now - s.since) + 0.999);
                line = "Ends in " + std::to_string(std::max(left, 0));
            }
            list.overlay.push_back(text(80, 560, 560, 80, line, 40, ink, what));
        }
        // Uses the same time test and the same rectangle as handle_input, so the button reacts
        // exactly where and when it is drawn. The two must be changed together.
        if (now >= s.button_since) {
            const CloseButtonRect c = close_button_in(engine.input().clear_area());
            list.overlay.push_back(ui_rect(c.x, c.y, c.w, c.h, {1, 1, 1, 0.9f}, what));
            list.overlay.push_back(text(c.x, c.y, c.w, c.h, "X", 48, ink, what));
        }
    }
}

// Moves the button along with the top right corner of the clear area: on a layout 720 wide, a
// right edge at 700 shifts it 20 to the left, and a top edge at 30 shifts it 30 down.
CloseButtonRect close_button_in(const ReferenceBox& clear)
{
    CloseButtonRect c = kCloseButton;
    c.x += clear.x1 - kReferenceWidth;
    c.y += clear.y0;
    return c;
}

// [SECTION] The handle, installing, script events

const char* kind_name(AdKind kind)
{
    return kKindNames[index(kind)];
}

// The match is exact, and an unknown name gives an empty result, which handle_ads_event logs as a
// problem.
std::optional<AdKind> kind_from_name(const std::string& name)
{
    for (int i = 0; i < kAdKinds; ++i)
        if (name == kKindNames[i]) return static_cast<AdKind>(i);
    return std::nullopt;
}

// Null when the engine's world has no simulation installed, so a caller has to test the result.
Simulation* Simulation::of(Engine& engine)
{
    return engine.world().services().find<Simulation>();
}

void Simulation::load_now(std::optional<AdKind> kind)
{
    impl_.force(kind, true, "");
}
void Simulation::fail_now(std::optional<AdKind> kind, const std::string& message)
{
    impl_.force(kind, false, message);
}
// Needs no close button to be up, unlike a tap or the back key, so it can also cut a video short
// before its countdown ends.
bool Simulation::close_shown()
{
    return impl_.close_top();
}
// The state is kept in the engine's system and not here. Loads read it when they settle, so a
// change also decides the loads that are already waiting.
void Simulation::set_reachable(bool reachable)
{
    impl_.engine.system().set_reachability(reachable ? Reachability::ViaLocalArea
                                                     : Reachability::NotReachable);
}
// A load that has been forced still counts until the next frame settles it.
std::size_t Simulation::pending_loads(AdKind kind) const
{
    return std::count_if(impl_.jobs.begin(), impl_.jobs.end(),
                         [&](const Impl::Job& j) { return j.kind == kind; });
}
int Simulation::loads_requested(AdKind kind) const
{
    return impl_.requested[index(kind)];
}
bool Simulation::last_request_child_directed(AdKind kind) const
{
    return impl_.last_child_directed[index(kind)];
}
int Simulation::shown_count(AdKind kind) const
{
    return impl_.shown[index(kind)];
}
std::optional<AdKind> Simulation::showing() const
{
    if (impl_.screens.empty()) return std::nullopt;
    return impl_.screens.back().kind;
}
std::thread::id Simulation::primary_thread() const
{
    return impl_.thread.id();
}
nlohmann::json Simulation::state() const
{
    return impl_.state();
}

void install_ad_simulation(Engine& engine, const nlohmann::json& config)
{
    // The text round trip produces the JsonDoc that the reader needs for reporting errors.
    install_ad_simulation(engine, JsonDoc::parse(config.dump(), "ads configuration"));
}

// Parses and drops the result, so a bad configuration fails here as it would on installing, but
// without an engine being touched.
void check_ad_config(const JsonDoc& config)
{
    (void)ConfigReader(config).parse();
}

void install_ad_simulation(Engine& engine, const JsonDoc& config)
{
    // Parsed before anything is installed, so a bad configuration leaves the engine as it was.
    auto impl = std::make_shared<Impl>(engine, ConfigReader(config).parse());
    std::weak_ptr<Impl> weak = impl;
    // One object answers for all three providers. The full-screen check holds it weakly because
    // providers is a member of that same object; a shared link would form a cycle and the object
    // would never be freed.
    impl->providers = {.primary = impl.get(),
                       .secondary = impl.get(),
                       .video = impl.get(),
                       .full_screen_showing = [weak] {
                           auto s = weak.lock();
                           return s && !s->screens.empty();
                       }};
    if (!impl->config.reachable) engine.system().set_reachability(Reachability::NotReachable);
    Services& s = engine.world().services();
    // The services get plain pointers into impl, which stay valid only as long as the hooks below
    // hold it.
    s.set<Providers>(&impl->providers);
    s.set<Simulation>(&impl->handle);
    // The hooks own the simulation: it goes with the engine's hooks, before the world.
    engine.add_frame_hook([impl](float dt) { impl->frame(dt); });
    engine.add_overlay_hook([impl](DrawList& list) { impl->overlay(list); });
    engine.add_dump_hook("ads", [impl] { return impl->state(); });
}

// Checks every key first and applies the event afterwards, so one bad key leaves the simulation
// untouched. A problem is written to the log together with the event's text and ends the call.
void handle_ads_event(Engine& engine, const nlohmann::json& value)
{
    Simulation* sim = Simulation::of(engine);
    auto problem = [&](const std::string& what) {
        engine.log().write("ads event " + value.dump() + ": " + what);
    };
    if (!sim) return problem("no ad simulation is installed");
    if (!value.is_object()) return problem("must be an object");
    // Checked whole before anything changes.
    auto kind_of = [&](const nlohmann::json& v, std::optional<AdKind>& out) {
        // A boolean or "all" leaves out empty, which force takes as every kind.
        if (v.is_boolean() || (v.is_string() && v.get<std::string>() == "all")) return true;
        if (!v.is_string()) return false;
        out = kind_from_name(v.get<std::string>());
        return out.has_value();
    };
    std::optional<AdKind> load_kind, fail_kind;
    for (auto& [key, v] : value.items()) {
        if (key == "load_now") {
            if (!kind_of(v, load_kind))
                return problem(
                    "\"load_now\" names an ad kind such as \"primary.interstitial\", or \"all\"");
        } else if (key == "fail_now") {
            if (!kind_of(v, fail_kind))
                return problem(
                    "\"fail_now\" names an ad kind such as \"primary.interstitial\", or \"all\"");
        } else if (key == "message") {
            if (!v.is_string()) return problem("\"message\" must be a text");
        } else if (key == "close" || key == "offline" || key == "reachability") {
            if (!v.is_boolean()) return problem("\"" + key + "\" must be true or false");
        } else {
            return problem("\"" + key +
                           "\" is not an ads event (load_now, fail_now, message, close, offline)");
        }
    }
    // The steps run in this fixed order, whatever the order in the event. With both keys present,
    // offline has the last word on the connection.
    if (value.contains("reachability")) sim->set_reachable(value["reachability"].get<bool>());
    if (value.contains("offline")) sim->set_reachable(!value["offline"].get<bool>());
    // Comes before fail_now, which overwrites it where both apply: load_now "all" with fail_now
    // "video" lets every waiting load succeed except the video ones, which fail.
    if (value.contains("load_now")) sim->load_now(load_kind);
    if (value.contains("fail_now"))
        sim->fail_now(fail_kind, value.value("message", std::string("No fill")));
    // Closes the ad that is up at this moment. Loads forced above settle only in the next frame,
    // so they cannot change which ad that is.
    if (value.value("close", false) && !sim->close_shown()) problem("no ad is on screen to close");
}

}  // namespace candy::ads
