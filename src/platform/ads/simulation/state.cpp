/*
 * Drives the simulated ads on a clock that moves only in frame(). A load becomes a job, whose
 * result is decided when it settles, not when it is asked for. Full-screen ads form a stack whose
 * top one answers to the close button, the back key and the timed close. News for the game goes
 * into one of two outboxes: frame() runs main_outbox itself and hands primary_outbox to the report
 * thread, whose entries post to the world.
 */
#include "platform/ads/simulation/state.hpp"

#include "platform/ads/simulation/networks.hpp"
#include "platform/runtime/time.hpp"

#include <algorithm>

namespace candy::ads {

namespace {
constexpr const char* kOfflineMessage = "Network Error: the device is not connected";
constexpr const char* kNoUnitMessage = "Invalid request: the ad unit id is empty";
}  // namespace

using sim::index;
using sim::kNever;

// The seed is read from the member, since c has been moved from by then, so config must stay
// declared before rng.
Simulation::Impl::Impl(Engine& e, sim::Config c)
    : engine(e),
      world(e.world()),
      config(std::move(c)),
      rng(config.seed),
      handle(*this),
      primary(std::make_unique<sim::PrimarySim>(*this)),
      secondary(std::make_unique<sim::SecondarySim>(*this)),
      video(std::make_unique<sim::VideoSim>(*this))
{
}

Simulation::Impl::~Impl() = default;

bool Simulation::Impl::reachable() const
{
    return engine.system().reachable();
}

// [SECTION] Loads

void Simulation::Impl::note_request(AdKind kind, const AdRequest& request)
{
    ++requested[index(kind)];
    last_request[index(kind)] = request;
    engine.log().write(std::string("ad request: ") + kind_name(kind) + ", " + request.tags());
}

void Simulation::Impl::start_job(AdKind kind, std::string unit,
                                 std::function<void(bool, const std::string&)> settle)
{
    const sim::KindConfig& k = config.kinds[index(kind)];
    // Without a latency the load waits until force() marks it; with a latency of 0.5, one asked
    // for at 10.0 is due at 10.5.
    double due = k.latency ? now + *k.latency : kNever;
    jobs.push_back({kind, std::move(unit), due, std::nullopt, std::move(settle)});
}

std::pair<bool, std::string> Simulation::Impl::outcome(const Job& j)
{
    if (j.forced) return *j.forced;
    if (!reachable()) return {false, kOfflineMessage};
    if (j.kind != AdKind::Video && j.unit.empty()) return {false, kNoUnitMessage};
    const sim::KindConfig& k = config.kinds[index(j.kind)];
    // The generator is used only for a chance between 0 and 1, so certain results leave the seeded
    // sequence where it was. With a fill of 0.3, a draw of 0.25 fills and one of 0.3 fails.
    bool fill =
        k.fill >= 1.0 || (k.fill > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < k.fill);
    return fill ? std::pair<bool, std::string>{true, ""}
                : std::pair<bool, std::string>{false, k.message};
}

void Simulation::Impl::settle_due_jobs()
{
    // Due jobs leave the list before any settles, because settle may start another load and grow
    // jobs. That load waits for a later frame even at zero latency, so a failing placement cannot
    // loop here.
    std::vector<Job> due;
    std::vector<Job> waiting;
    for (auto& j : jobs)
        (j.forced || j.due <= now + kTimeSlack ? due : waiting).push_back(std::move(j));
    jobs.swap(waiting);
    // Forced ones first, then by due time; equal ones in the order they were asked for.
    auto key = [](const Job& j) { return j.forced ? -kNever : j.due; };
    std::stable_sort(due.begin(), due.end(),
                     [&](const Job& a, const Job& b) { return key(a) < key(b); });
    for (auto& j : due) {
        auto [ok, message] = outcome(j);
        j.settle(ok, message);
    }
}

void Simulation::Impl::force(std::optional<AdKind> kind, bool ok, const std::string& message)
{
    for (auto& j : jobs)
        if (!kind || j.kind == *kind) j.forced = {ok, message};
}

void Simulation::Impl::report(std::function<void()> deliver)
{
    World* w = &world;
    primary_outbox.push_back([w, deliver = std::move(deliver)] { w->post(deliver); });
}

// [SECTION] Full-screen ads

void Simulation::Impl::open_screen(Screen s)
{
    engine.full_screen_ad_opens();
    s.since = now;
    if (s.kind == AdKind::PrimaryInterstitial || s.kind == AdKind::SecondaryInterstitial)
        s.button_since = now + config.close_button;
    screens.push_back(std::move(s));
}

bool Simulation::Impl::close_top()
{
    if (screens.empty()) return false;
    // Taken off the stack before its callback runs, so a callback that opens another ad works on a
    // stack this one has already left.
    Screen s = std::move(screens.back());
    screens.pop_back();
    if (s.close) s.close(s.countdown_over);
    return true;
}

void Simulation::Impl::advance_screens()
{
    for (std::size_t i = 0; i < screens.size(); ++i) {
        Screen& s = screens[i];
        bool video = s.kind == AdKind::PrimaryRewarded || s.kind == AdKind::SecondaryRewarded ||
                     s.kind == AdKind::Video;
        // Covered videos count down too. One opened at 10 with video_seconds 5 gives its reward
        // and gets its button at 15; with close_after 2 it closes by itself at 17 if it is on top.
        if (video && !s.countdown_over && now - s.since + kTimeSlack >= config.video_seconds) {
            s.countdown_over = true;
            s.button_since = now;
            if (s.reward) s.reward();
        }
    }
    if (!screens.empty() && config.close_after) {
        const Screen& top = screens.back();
        if (now + kTimeSlack >= top.button_since + *config.close_after) close_top();
    }
}

void Simulation::Impl::handle_input()
{
    InputState& in = engine.input().state();
    PanelInput got = modal.take(in, !screens.empty(), now);
    if (screens.empty() || now < screens.back().button_since) return;
    if (got.back_pressed) {
        close_top();
    } else if (got.pointer_down) {
        Vec2 p = screen_to_reference(got.pointer, engine.input().safe_frame());
        const CloseButtonRect c = close_button_in(engine.input().clear_area());
        if (p.x >= c.x && p.x <= c.x + c.w && p.y >= c.y && p.y <= c.y + c.h) close_top();
    }
}

// [SECTION] The frame

void Simulation::Impl::frame(float dt)
{
    now += dt;
    handle_input();
    settle_due_jobs();
    advance_screens();
    std::vector<std::function<void()>> work;
    // Swapped out first, so a callback queued by a callback waits for the next frame. Reports are
    // taken afterwards and so include those the callbacks have just queued.
    work.swap(main_outbox);
    for (auto& fn : work) world.guard(nullptr, "ad callback", fn);
    std::vector<std::function<void()>> reports;
    reports.swap(primary_outbox);
    thread.hand_over(std::move(reports));
}

void sim::CountedAd::set_loaded(bool on)
{
    // A repeated value changes nothing, so an ad counts once at most and its destructor takes back
    // only what was added.
    if (on == loaded_) return;
    loaded_ = on;
    if (auto s = sim_.lock()) s->loaded[index(kind_)] += on ? 1 : -1;
}

ReferenceBox sim::clear_area_of(const std::weak_ptr<Impl>& sim)
{
    auto s = sim.lock();
    if (!s) return {};
    return s->engine.input().clear_area();
}

CloseButtonRect close_button_in(const ReferenceBox& clear)
{
    // The button moves with the top right corner of the clear area: x1 at 40 beyond
    // kReferenceWidth and y0 at -60 put it 40 further right and 60 higher.
    CloseButtonRect c = kCloseButton;
    c.x += clear.x1 - kReferenceWidth;
    c.y += clear.y0;
    return c;
}

}  // namespace candy::ads
