// The headless backend: no window, no sound device, a fixed time step, scripted input.
// Tests drive it directly (tap, press, move, release, back key, run for a while); the command
// line drives it with an input script.
#pragma once

#include "platform/engine/fwd.hpp"
#include "platform/input/input_queue.hpp"
#include "platform/render/fwd.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/math.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace candy {

// One event of an input script. Times are game seconds from the start (or a frame number).
struct ScriptEvent {
    enum class Type { Tap, Press, Move, Release, Key, Dump, Screenshot, Reachability, Ads, Gate };
    Type type = Type::Tap;
    std::optional<double> at;            // seconds
    std::optional<std::uint64_t> frame;  // or a frame number
    Vec2 position;                       // tap / press / move / release
    bool screen = false;                 // position in screen pixels instead of world units
    bool has_position = false;           // release: move there first
    std::optional<int> finger;           // tap / press / move / release: a touch of this finger
    std::string key = "back";
    float hold = 0.05f;  // key hold, tap hold
    std::string file;    // dump / screenshot
    // reachability / ads / gate: handed to the hook. Shared, never changed, by the event's copies.
    std::shared_ptr<const nlohmann::json> value;
};

// Reads a script: a JSON array of events. Throws InputError naming the file, the event's
// index and what is wrong, before anything runs.
std::vector<ScriptEvent> parse_input_script(const std::filesystem::path& file);
std::vector<ScriptEvent> parse_input_script(const nlohmann::json& events, const std::string& where);
std::vector<ScriptEvent> parse_input_script(const JsonDoc& doc);

using ScreenshotWriter =
    std::function<bool(const DrawList&, int width, int height, const std::filesystem::path&,
                       const ArtLibrary&, std::string& error)>;

class Headless {
public:
    explicit Headless(Engine& engine, float dt = 1.0f / 60.0f);

    Engine& engine() { return engine_; }
    float dt() const { return dt_; }
    // Real time per frame; the same as dt unless a test sets it apart.
    void set_real_dt(float real_dt) { real_dt_ = real_dt; }

    // One frame: this frame's input is built from what the calls below asked for.
    void step();
    void run_frames(std::uint64_t n);
    void run_seconds(float seconds);
    // Steps until `done` holds (checked after each frame) or `max_seconds` pass; true if held.
    bool run_until(const std::function<bool()>& done, float max_seconds);

    // Pointer, in world units through the main camera (or screen pixels with the _screen
    // forms). A press goes down at the next frame; a tap is a press and a release `hold`
    // seconds later (at least one frame apart).
    void press(Vec2 world);
    void move(Vec2 world);
    void release();
    void release(Vec2 world);
    void tap(Vec2 world, float hold = 0.05f);
    void press_screen(Vec2 screen);
    void move_screen(Vec2 screen);
    void back_key(float hold = 0.05f);
    // Touch with a finger id (phases follow from press/move/release calls); it goes down at the
    // next frame. A script's finger tap lifts it `hold` seconds later (at least a frame apart).
    void touch_begin(int finger, Vec2 world);
    void touch_move(int finger, Vec2 world);
    void touch_end(int finger);

    // Script events, applied when their time comes during step(). Throws InputError, before
    // anything is scheduled, for a dump or a screenshot the data folder refuses.
    void schedule(std::vector<ScriptEvent> events);
    void set_screenshot_writer(ScreenshotWriter writer) { screenshot_ = std::move(writer); }
    // Hook for "reachability", "ads" and "gate" script events (the game's: the ad simulation,
    // the grown-up gate).
    void set_event_hook(std::function<void(const ScriptEvent&)> hook)
    {
        event_hook_ = std::move(hook);
    }
    bool write_dump(const std::filesystem::path& file, std::string& error) const;
    bool write_screenshot(const std::filesystem::path& file, std::string& error) const;
    // Why a dump or a screenshot may not be written as `file`: inside the data folder, where
    // only the game writes (a screenshot over settings.json would cost the settings at the next
    // start). Empty when it may.
    std::string output_refusal(const std::filesystem::path& file) const;
    // Problems met while applying script events (a dump that could not be written, ...).
    const std::vector<std::string>& problems() const { return problems_; }

    Vec2 world_to_screen(Vec2 world) const;

private:
    void apply_due_events();
    void apply(const ScriptEvent& e);

    Engine& engine_;
    float dt_;
    float real_dt_;
    // Pointer plan: what the next frames' input holds.
    bool pointer_held_ = false;
    bool down_pending_ = false;
    bool up_pending_ = false;
    Vec2 pointer_;
    double back_until_ = -1;
    std::optional<double> tap_release_at_;
    static constexpr std::int64_t kPointerId = 0;
    bool back_sent_ = false;  // the back key as the input queue last heard of it
    struct FingerPlan {
        int id;
        Vec2 position;
        TouchPhase phase;
        bool sent = false;                 // its down went to the input queue
        std::optional<double> release_at;  // a tap's finger lifts then
    };
    void begin_finger(int finger, Vec2 screen, std::optional<double> release_at);
    void move_finger(int finger, Vec2 screen);
    std::vector<FingerPlan> fingers_;
    // Script events wait in two queues, one by seconds and one by frame number, since game
    // time and the frame count need not agree (a run started at a later scene has the
    // splash's frame of no time first). `order` is the place in the scripts, which settles
    // events of both kinds that fall due in the same frame.
    struct Pending {
        ScriptEvent event;
        std::uint64_t order;
    };
    std::vector<Pending> by_time_;
    std::vector<Pending> by_frame_;
    std::size_t next_by_time_ = 0;
    std::size_t next_by_frame_ = 0;
    std::uint64_t scheduled_ = 0;
    ScreenshotWriter screenshot_;
    std::function<void(const ScriptEvent&)> event_hook_;
    std::vector<std::string> problems_;
};

}  // namespace candy
