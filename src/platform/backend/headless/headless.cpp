/*
 * Drives an Engine without a device: scripted or direct calls record intended pointer, finger and
 * back-key input, and step() turns it into raw events and advances one frame of dt. Gestures only
 * change the plan held here, so nothing reaches the engine's input until the next step().
 * Scheduled events wait in two queues, one by time and one by frame number, each with a cursor
 * past what has already run. Within a step, due input is applied first, then the engine's frame
 * runs, then dumps and screenshots are written, so they show that frame's result.
 */
#include "platform/backend/headless/headless.hpp"

#include "platform/engine/engine.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/time.hpp"
#include "platform/store/data_folder.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace candy {

Headless::Headless(Engine& engine, float dt) : engine_(engine), dt_(dt), real_dt_(dt) {}

// Converted once, when the call is made: if the camera moves later, a held pointer stays at its
// screen position, not over the same world point.
Vec2 Headless::world_to_screen(Vec2 world) const
{
    if (Camera* cam = main_camera(engine_.world()))
        return cam->world_to_screen({world.x, world.y, 0});
    // No camera: the game's default view around the origin.
    return ScreenView{.frame = engine_.input().safe_frame()}.world_to_screen(world);
}

void Headless::press(Vec2 world)
{
    press_screen(world_to_screen(world));
}
void Headless::move(Vec2 world)
{
    move_screen(world_to_screen(world));
}

void Headless::press_screen(Vec2 screen)
{
    pointer_ = screen;
    pointer_held_ = true;
    down_pending_ = true;
    // Drops an up or a timed release left from an earlier gesture, which would otherwise cut this
    // press short.
    up_pending_ = false;
    tap_release_at_.reset();
}

void Headless::move_screen(Vec2 screen)
{
    pointer_ = screen;
}

void Headless::release()
{
    // Ignored when nothing is pressed. If the down has not been sent yet, step() sends it first
    // and the up one frame later.
    if (pointer_held_ || down_pending_) up_pending_ = true;
}

void Headless::release(Vec2 world)
{
    move(world);
    release();
}

void Headless::tap(Vec2 world, float hold)
{
    press(world);
    // The extra dt_ is there because the down goes out in the next frame. With time 1.0, dt 0.02
    // and hold 0.05 the release is due at 1.07: down in the frame ending at 1.02, up in the one
    // ending at 1.08.
    tap_release_at_ = engine_.world().time_exact() + dt_ + std::max(hold, 0.0f);
}

void Headless::back_key(float hold)
{
    // The next frame ends at time + dt_, so even a hold of 0 keeps the key down for one frame. A
    // negative hold counts as 0.
    back_until_ = engine_.world().time_exact() + dt_ + std::max(hold, 0.0f);
}

void Headless::begin_finger(int finger, Vec2 screen, std::optional<double> release_at)
{
    // A second begin before the next step replaces the first, so one finger does not send two
    // downs in that frame.
    std::erase_if(fingers_, [&](const FingerPlan& f) { return f.id == finger && !f.sent; });
    fingers_.push_back({finger, screen, TouchPhase::Began, false, release_at});
}

void Headless::move_finger(int finger, Vec2 screen)
{
    for (auto& f : fingers_)
        if (f.id == finger) {
            f.position = screen;
            // For a finger not yet sent, step() sends only a down, already at the new position.
            // This also overwrites an Ended phase, so a move must come before the end.
            f.phase = TouchPhase::Moved;
        }
}

void Headless::touch_begin(int finger, Vec2 world)
{
    begin_finger(finger, world_to_screen(world), std::nullopt);
}

void Headless::touch_move(int finger, Vec2 world)
{
    move_finger(finger, world_to_screen(world));
}

void Headless::touch_end(int finger)
{
    for (auto& f : fingers_)
        if (f.id == finger) f.phase = TouchPhase::Ended;
}

void Headless::schedule(std::vector<ScriptEvent> events)
{
    // Every output path is checked before anything is queued, so a refused one throws and leaves
    // the queues as they were.
    for (const auto& e : events) {
        if (e.type != ScriptEvent::Type::Dump && e.type != ScriptEvent::Type::Screenshot) continue;
        if (std::string refusal = output_refusal(e.file); !refusal.empty())
            throw InputError(
                std::string(e.type == ScriptEvent::Type::Dump ? "dump" : "screenshot") + " " +
                refusal);
    }
    for (auto& e : events) {
        // An event with a time goes by time even if it has a frame too; one without a time must
        // have a frame, since the sort reads it unchecked. The running number records script order
        // across both queues.
        auto& queue = e.at ? by_time_ : by_frame_;
        queue.push_back({std::move(e), scheduled_++});
    }
    // Stable, so events at the same moment keep the script's order.
    std::stable_sort(by_time_.begin() + static_cast<std::ptrdiff_t>(next_by_time_), by_time_.end(),
                     [](const Pending& a, const Pending& b) { return *a.event.at < *b.event.at; });
    // Only the part past the cursor is sorted, so events that have already run stay behind it and
    // are not repeated.
    std::stable_sort(
        by_frame_.begin() + static_cast<std::ptrdiff_t>(next_by_frame_), by_frame_.end(),
        [](const Pending& a, const Pending& b) { return *a.event.frame < *b.event.frame; });
}

namespace {

bool is_output(const ScriptEvent& e)
{
    return e.type == ScriptEvent::Type::Dump || e.type == ScriptEvent::Type::Screenshot;
}

}  // namespace

void Headless::apply(const ScriptEvent& e)
{
    // Events that name a finger act on that finger's plan and return here; types that are not
    // gestures fall through to the switch below.
    if (e.finger) {
        const Vec2 at = e.screen ? e.position : world_to_screen(e.position);
        switch (e.type) {
            case ScriptEvent::Type::Tap:
                return begin_finger(*e.finger, at,
                                    engine_.world().time_exact() + dt_ + std::max(e.hold, 0.0f));
            case ScriptEvent::Type::Press:
                return begin_finger(*e.finger, at, std::nullopt);
            case ScriptEvent::Type::Move:
                return move_finger(*e.finger, at);
            case ScriptEvent::Type::Release:
                // Move first, then end: the other way round, the Moved phase would replace Ended
                // and the finger would stay down.
                if (e.has_position) move_finger(*e.finger, at);
                return touch_end(*e.finger);
            default:
                break;
        }
    }
    switch (e.type) {
        case ScriptEvent::Type::Tap:
            if (e.screen) {
                press_screen(e.position);
                tap_release_at_ = engine_.world().time_exact() + dt_ + e.hold;
            } else {
                tap(e.position, e.hold);
            }
            break;
        case ScriptEvent::Type::Press:
            e.screen ? press_screen(e.position) : press(e.position);
            break;
        case ScriptEvent::Type::Move:
            e.screen ? move_screen(e.position) : move(e.position);
            break;
        case ScriptEvent::Type::Release:
            if (e.has_position) e.screen ? move_screen(e.position) : move(e.position);
            release();
            break;
        case ScriptEvent::Type::Key:
            back_key(e.hold);
            break;
        case ScriptEvent::Type::Dump: {
            std::string error;
            // A failed write is collected in problems_ and the run goes on.
            if (!write_dump(e.file, error)) problems_.push_back(error);
            break;
        }
        case ScriptEvent::Type::Screenshot: {
            std::string error;
            if (!write_screenshot(e.file, error)) problems_.push_back(error);
            break;
        }
        case ScriptEvent::Type::Reachability:
            // The event must carry a boolean value. The system is updated before the hook hears of
            // it.
            engine_.system().set_reachability(e.value->get<bool>() ? Reachability::ViaLocalArea
                                                                   : Reachability::NotReachable);
            if (event_hook_) event_hook_(e);
            break;
        case ScriptEvent::Type::Ads:
        case ScriptEvent::Type::Gate:
            if (event_hook_) event_hook_(e);
            break;
    }
}

void Headless::step()
{
    World& w = engine_.world();
    double next_time = w.time_exact() + dt_;
    std::uint64_t next_frame = w.frame_count() + 1;
    std::size_t t = next_by_time_, f = next_by_frame_;
    auto time_due = [&] {
        return t < by_time_.size() && *by_time_[t].event.at <= next_time + kTimeSlack;
    };
    auto frame_due = [&] {
        return f < by_frame_.size() && *by_frame_[f].event.frame <= next_frame;
    };

    // Input events due by this frame, in script order across the two queues; outputs (dumps,
    // screenshots) wait for the frame's end.
    std::vector<const ScriptEvent*> outputs;
    while (time_due() || frame_due()) {
        // Only the queue heads are compared. If the time queue holds orders 5 then 2 and the frame
        // queue holds 3, all due, they run as 3, 5, 2.
        bool by_time = time_due() && (!frame_due() || by_time_[t].order < by_frame_[f].order);
        const ScriptEvent& e = by_time ? by_time_[t++].event : by_frame_[f++].event;
        // These pointers refer into the queues, which must not grow until the outputs are written
        // at the end of the step.
        if (is_output(e))
            outputs.push_back(&e);
        else
            apply(e);
    }

    // Waiting while a down is pending gives even a tap with no hold a down in one frame and an up
    // in the next.
    if (tap_release_at_ && !down_pending_ && next_time + kTimeSlack >= *tap_release_at_) {
        up_pending_ = true;
        tap_release_at_.reset();
    }

    // The plan goes to the platform's input queue as a device's events would, one edge of
    // a kind a frame, so a scripted tap reads exactly as a finger's.
    Input& input = engine_.input();
    input.push({RawEvent::Type::Move, kPointerId, pointer_});
    if (down_pending_) {
        down_pending_ = false;
        input.push({RawEvent::Type::Down, kPointerId, pointer_});
    } else if (up_pending_) {
        up_pending_ = false;
        pointer_held_ = false;
        input.push({RawEvent::Type::Up, kPointerId, pointer_});
    }
    const bool back = next_time <= back_until_ + kTimeSlack;
    // Only a change is pushed, so a key held for several frames gives one down and one up.
    if (back != back_sent_) input.push(RawEvent::back(back));
    back_sent_ = back;
    for (FingerPlan& plan : fingers_) {
        // Requiring sent keeps a timed finger's down and up in separate frames. A finger ended by
        // touch_end() before its first step gets both in the same frame.
        if (plan.release_at && plan.sent && next_time + kTimeSlack >= *plan.release_at)
            plan.phase = TouchPhase::Ended;
        auto finger = [&](RawEvent::Type type) {
            input.push({type, plan.id, plan.position, /*pointer=*/false, /*touch=*/true});
        };
        if (!plan.sent) finger(RawEvent::Type::Down);
        if (plan.phase == TouchPhase::Moved && plan.sent) finger(RawEvent::Type::Move);
        if (plan.phase == TouchPhase::Ended || plan.phase == TouchPhase::Cancelled)
            finger(plan.phase == TouchPhase::Ended ? RawEvent::Type::Up : RawEvent::Type::Cancel);
        plan.sent = true;
    }
    input.take_frame();
    // Next frame: a finger that began or moved rests; an ended one is gone.
    std::erase_if(fingers_, [](const FingerPlan& f) {
        return f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled;
    });
    // Without this reset a moved finger would send another move every frame.
    for (auto& f : fingers_) f.phase = TouchPhase::Stationary;

    engine_.frame(dt_, real_dt_);

    for (const ScriptEvent* e : outputs) apply(*e);
    next_by_time_ = t;
    next_by_frame_ = f;
}

void Headless::run_frames(std::uint64_t n)
{
    for (std::uint64_t k = 0; k < n; ++k) step();
}

void Headless::run_seconds(float seconds)
{
    run_frames(whole_frames(seconds, dt_));
}

// The condition is asked only after a step, so at least one frame runs even if it already holds;
// with no frames to run the result is false.
bool Headless::run_until(const std::function<bool()>& done, float max_seconds)
{
    const std::uint64_t frames = whole_frames(max_seconds, dt_);
    for (std::uint64_t k = 0; k < frames; ++k) {
        step();
        if (done()) return true;
    }
    return false;
}

// An empty result means the file may be written, as it does when no data folder is set.
std::string Headless::output_refusal(const std::filesystem::path& file) const
{
    const auto& data = engine_.options().data_dir;
    if (!data || !is_inside_folder(file, *data)) return "";
    return file.string() + ": inside the data folder " + data->string() +
           ", where only the game writes";
}

bool Headless::write_dump(const std::filesystem::path& file, std::string& error) const
{
    // The assignment also clears any old text in error, so a successful dump leaves it empty.
    if (error = output_refusal(file); !error.empty()) return false;
    // Whole or not at all, and never through a link found under the name.
    if (std::string failure = write_file_durably(file, engine_.dump().dump(2) + "\n");
        !failure.empty()) {
        error = file.string() + ": cannot write the dump: " + failure;
        return false;
    }
    return true;
}

bool Headless::write_screenshot(const std::filesystem::path& file, std::string& error) const
{
    if (error = output_refusal(file); !error.empty()) return false;
    // The drawing is left to the screenshot_ callback, whose result and error text are passed on.
    if (!screenshot_) {
        error = file.string() + ": this build cannot take screenshots (no renderer)";
        return false;
    }
    return screenshot_(engine_.draw_list(), engine_.input().screen_width(),
                       engine_.input().screen_height(), file, engine_.art(), error);
}

}  // namespace candy
