/*
 * Plays a game at random through its input queue. On each feed(), once the last action has run its
 * course, act() picks a new one and plans its raw events in planned_, each stamped with the frame
 * it is due; feed() then pushes those that are due. Actions set busy_until_ past their own last
 * event, so gestures overlap only where a single action plans two at once. Random choices all draw
 * from rng_, so the order of the draws decides the game a seed plays, and adding or moving one
 * changes it.
 */
#include "soak/wanderer.hpp"

#include "core/hint.hpp"
#include "core/panels.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/render/picture.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

using candy::RawEvent;
using candy::Vec2;

namespace soak {

// In the insets the first number is the top and the third the bottom, with the sides between: {48,
// 0, 40, 0} keeps 48 pixels above and 40 below.
const std::vector<Shape> kShapes = {
    {720, 1280, {}, "9:16 phone"},
    {720, 1280, {48, 0, 0, 0}, "9:16 phone, status bar"},
    {1170, 2532, {}, "19.5:9 phone"},
    {1170, 2532, {141, 0, 102, 0}, "19.5:9 phone, notch and home bar"},
    {1536, 2048, {}, "3:4 tablet"},
    {1536, 2048, {48, 0, 40, 0}, "3:4 tablet, status and home bar"},
    {2532, 1170, {}, "19.5:9 phone sideways"},
    {2532, 1170, {0, 141, 63, 141}, "19.5:9 phone sideways, notch and home bar"},
    {2048, 1536, {}, "4:3 tablet sideways"},
    {2048, 1536, {48, 0, 40, 0}, "4:3 tablet sideways, status and home bar"},
    {1280, 720, {}, "16:9 laptop"},
    {1280, 720, {0, 0, 48, 0}, "16:9 laptop, taskbar"},
    {2560, 1080, {}, "21:9 monitor"},
    {2560, 1080, {0, 0, 60, 0}, "21:9 monitor, taskbar"},
};

namespace {

constexpr std::int64_t kMouse = 1000;  // the mouse's id; fingers count from 1
// How many notes are kept: the seventeenth pushes out the oldest.
constexpr std::size_t kLately = 16;

std::string at(Vec2 p)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)", p.x, p.y);
    return text;
}

}  // namespace

Wanderer::Wanderer(candy::Engine& engine, std::uint32_t seed, Device device)
    : engine_(engine), rng_(seed), device_(device)
{
    // The size is read here and again only in turn(), so the screen must have its size before the
    // wanderer is made.
    const candy::Input& in = engine.input();
    screen_name_ = std::to_string(in.screen_width()) + "x" + std::to_string(in.screen_height());
}

std::uint64_t Wanderer::now() const
{
    // The world's frame count is the one clock: planned events and busy_until_ are both counted in
    // it.
    return engine_.world().frame_count();
}

int Wanderer::between(int lo, int hi)
{
    // Both ends can come up, and lo must not be above hi. An index into a list therefore needs
    // size - 1, and a list that isn't empty.
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

bool Wanderer::chance(double p)
{
    return std::uniform_real_distribution<double>(0, 1)(rng_) < p;
}

int Wanderer::new_finger()
{
    // Each gesture gets a number of its own, never used again, so two fingers down together can't
    // be mixed up. With a mouse the number is still spent, but tap() and drag() put kMouse in its
    // place.
    return next_finger_++;
}

void Wanderer::note(std::string what)
{
    // The frame is the one on which the action was chosen; its events may fall on later ones.
    lately_.push_back("frame " + std::to_string(now()) + ": " + std::move(what));
    if (lately_.size() > kLately) lately_.pop_front();
}

void Wanderer::feed()
{
    // Acting comes before the sort, so that an event planned for this very frame still goes out in
    // it.
    if (now() >= busy_until_) act();
    // A device's events come in the order they happened; those of later frames wait.
    std::stable_sort(planned_.begin(), planned_.end(),
                     [](const Planned& a, const Planned& b) { return a.frame < b.frame; });
    auto due = planned_.begin();
    for (; due != planned_.end() && due->frame <= now(); ++due) engine_.input().push(due->event);
    // Sorted, the due events are all at the front. Erasing exactly those just pushed keeps any
    // from being sent twice.
    planned_.erase(planned_.begin(), due);
}

// [SECTION] Where a child taps

Wanderer::Target Wanderer::anywhere()
{
    const candy::Input& in = engine_.input();
    std::uniform_real_distribution<float> x(0, static_cast<float>(in.screen_width()));
    std::uniform_real_distribution<float> y(0, static_cast<float>(in.screen_height()));
    // The braces fix the order of the draws, x before y.
    return {{x(rng_), y(rng_)}, "anywhere"};
}

Wanderer::Target Wanderer::target()
{
    const candy::Input& in = engine_.input();
    const float w = static_cast<float>(in.screen_width()),
                h = static_cast<float>(in.screen_height());
    auto on_screen = [&](Vec2 p) { return p.x >= 0 && p.y >= 0 && p.x < w && p.y < h; };
    std::vector<Target> spots;
    // 0 to 4 looks for a collider, 5 to 7 for something drawn on top, and 8 or 9 for neither,
    // which leaves the list empty and ends in anywhere(). So does a search that finds nothing.
    const int pick = between(0, 9);
    if (pick < 5) {
        // What takes a tap in the world, wherever it stands on the screen: on the border too.
        if (const candy::Camera* camera = candy::main_camera(engine_.world()))
            engine_.world().for_each_component<candy::BoxCollider>([&](candy::BoxCollider& box) {
                if (!box.active_and_enabled()) return;
                auto [lo, hi] = box.world_bounds();
                // The tap aims at the middle of the box, so a collider whose middle is off the
                // screen is left out even if its edge shows.
                const Vec2 s = camera->world_to_screen({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0});
                if (on_screen(s)) spots.push_back({s, box.object().path()});
            });
    } else if (pick < 8) {
        // What is drawn over the world: the screen's buttons, an ad's close button, the gate's
        // keys, the shelf.
        const candy::DrawList& list = engine_.draw_list();
        const candy::SafeFrame frame = in.safe_frame();
        for (const auto* items : {&list.ui, &list.overlay})
            for (const candy::DrawItem& d : *items) {
                const candy::PixelBox b =
                    candy::ui_output_box(d, frame, in.screen_width(), in.screen_height());
                const Vec2 s{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
                if (on_screen(s)) spots.push_back({s, d.object.empty() ? "a picture" : d.object});
            }
    }
    if (spots.empty()) return anywhere();
    return spots[static_cast<std::size_t>(between(0, static_cast<int>(spots.size()) - 1))];
}

// [SECTION] What a finger does

void Wanderer::tap(int finger, Target t, std::uint64_t from, int hold)
{
    // Down and Up share one id and one point. Held for 3 from frame 100, the tap goes down at 100
    // and up at 103.
    const bool touch = device_ == Device::Fingers;
    const std::int64_t id = touch ? finger : kMouse;
    planned_.push_back({from, {RawEvent::Type::Down, id, t.at, true, touch}});
    planned_.push_back(
        {from + static_cast<std::uint64_t>(hold), {RawEvent::Type::Up, id, t.at, true, touch}});
}

void Wanderer::drag(int finger, Target a, Target b, std::uint64_t from, int frames)
{
    const bool touch = device_ == Device::Fingers;
    const std::int64_t id = touch ? finger : kMouse;
    planned_.push_back({from, {RawEvent::Type::Down, id, a.at, true, touch}});
    for (int i = 1; i <= frames; ++i) {
        // The share of the way done, reaching exactly 1 on the last move. With 4 frames from frame
        // 100, the finger goes down at 100, moves a quarter of the way on each of 101 to 104, and
        // lifts at 105.
        const float k = static_cast<float>(i) / static_cast<float>(frames);
        const Vec2 p{a.at.x + (b.at.x - a.at.x) * k, a.at.y + (b.at.y - a.at.y) * k};
        planned_.push_back(
            {from + static_cast<std::uint64_t>(i), {RawEvent::Type::Move, id, p, true, touch}});
    }
    planned_.push_back({from + static_cast<std::uint64_t>(frames) + 1,
                        {RawEvent::Type::Up, id, b.at, true, touch}});
}

// A grown-up reads the sum and taps its answer on the keys, waiting first while they wait.
void Wanderer::answer_gate()
{
    // Not checked for null: act() comes here only while grown_up_ is set, and clears that first
    // when there is no gate or it is down.
    candy::GrownUpGate& gate = *candy::grown_up_gate(engine_);
    if (const double wait = gate.keys_wait(); wait > 0) {
        // The cast drops the fraction, and the 2 makes up for it: half a second comes to just
        // under 30 frames, so 29, and the wait is 31.
        busy_until_ = now() + static_cast<std::uint64_t>(wait / kDt) + 2;
        return note("a grown-up waits for the gate's keys");
    }
    const nlohmann::json keys = gate.state()["keys"];
    const candy::SafeFrame frame = engine_.input().safe_frame();
    std::uint64_t f = now();
    for (char digit : std::to_string(gate.answer())) {
        // A key is x, y, width and height: {100, 200, 80, 60} has its middle at (140, 230).
        const auto& k = keys[std::string(1, digit)];
        const Vec2 middle{k[0].get<float>() + k[2].get<float>() / 2,
                          k[1].get<float>() + k[3].get<float>() / 2};
        tap(new_finger(), {candy::reference_to_screen(middle, frame), "key"}, f, between(3, 8));
        // At least 12 frames to the next key and at most 8 held, so one key is released before the
        // next goes down.
        f += static_cast<std::uint64_t>(between(12, 30));
    }
    busy_until_ = f + 10;
    note("a grown-up answers the gate's sum: " + std::to_string(gate.answer()));
}

// A child shown the way by the hand does what it shows, now and then: so the wanderer gets
// through the stages' chains, and on to what lies beyond them.
bool Wanderer::follow_hand()
{
    const candy::Camera* camera = candy::main_camera(engine_.world());
    std::optional<HintStep> step;
    engine_.world().for_each_component<Hint>([&](Hint& hint) {
        if (!hint.active_and_enabled() || !hint.showing()) return;
        const nlohmann::json j = hint.dump_state();
        const Vec2 from{j["from"][0].get<float>(), j["from"][1].get<float>()};
        const Vec2 to{j["to"][0].get<float>(), j["to"][1].get<float>()};
        // If several hints are showing, the last one visited wins.
        step = j["kind"] == "tap" ? HintStep::tap(from) : HintStep::drag(from, to);
    });
    // The chance is drawn only when there is a step to follow. On false nothing has been planned,
    // and act() goes on to an action of its own.
    if (!step || !camera || !chance(0.7)) return false;
    // The hint speaks in world units, while events need screen pixels.
    const Target a{camera->world_to_screen({step->from.x, step->from.y, 0}), "the hand's step"};
    const std::uint64_t f = now();
    if (step->kind == HintStep::Kind::Tap) {
        tap(new_finger(), a, f, 3);
        busy_until_ = f + 20;
        note("follows the hand: tap " + at(a.at));
    } else {
        const Target b{camera->world_to_screen({step->to.x, step->to.y, 0}), "where it goes"};
        drag(new_finger(), a, b, f, 30);
        busy_until_ = f + 40;
        note("follows the hand: drag " + at(a.at) + " to " + at(b.at));
    }
    return true;
}

// The device turned a quarter: the screen's sides swap, and its insets go round with it.
void Wanderer::turn()
{
    candy::Input& in = engine_.input();
    const candy::SafeInsets s = in.safe_insets();
    in.set_screen_size(in.screen_height(), in.screen_width());
    // What was at the top is now at the right, and so on round: {141, 0, 102, 0} becomes {0, 141,
    // 0, 102}.
    in.set_safe_insets({s.left, s.top, s.right, s.bottom});
    screen_name_ =
        std::to_string(in.screen_width()) + "x" + std::to_string(in.screen_height()) + " (turned)";
    note("the device turns: " + screen_name_);
}

void Wanderer::act()
{
    const std::uint64_t f = now();
    candy::GrownUpGate* gate = candy::grown_up_gate(engine_);
    if (!gate || !gate->up()) {
        // Forgotten once the gate is down, so the next gate has to win its own grown-up. Until one
        // comes, the child plays on with the gate up.
        grown_up_ = false;
    } else if (!grown_up_ && chance(0.3)) {
        grown_up_ = true;  // and it keeps the gate until it is down
    }
    if (grown_up_) return answer_gate();
    if (follow_hand()) return;

    const bool fingers = device_ == Device::Fingers;
    // Out of a hundred: 30 taps, 8 double taps, 24 drags, 8 for two fingers (plain taps with a
    // mouse, which has only one pointer), 2 back keys, 8 ad events, 2 network changes, and one
    // that turns the device three times in ten. The rest is looking.
    const int pick = between(0, 99);
    if (pick < 30 || (pick >= 62 && pick < 70 && !fingers)) {
        Target t = target();
        const int hold = between(1, 12);
        tap(new_finger(), t, f, hold);
        busy_until_ = f + static_cast<std::uint64_t>(hold + between(2, 40));
        note("tap " + at(t.at) + " on " + t.what);
    } else if (pick < 38) {
        Target t = target();
        const int gap = between(3, 14);
        tap(new_finger(), t, f, 2);
        // The second tap lands a little beside the first, on the screen still.
        const candy::Input& in = engine_.input();
        Target again{{std::clamp(t.at.x + static_cast<float>(between(-6, 6)), 0.0f,
                                 static_cast<float>(in.screen_width() - 1)),
                      std::clamp(t.at.y + static_cast<float>(between(-6, 6)), 0.0f,
                                 static_cast<float>(in.screen_height() - 1))},
                     t.what};
        // The first tap lifts at f + 2 and the second goes down gap frames later: with a gap of 3
        // that is down at f, up at f + 2, down at f + 5, up at f + 7.
        tap(new_finger(), again, f + 2 + static_cast<std::uint64_t>(gap), 2);
        busy_until_ = f + static_cast<std::uint64_t>(gap + 6 + between(0, 30));
        note("double tap " + at(t.at) + " on " + t.what);
    } else if (pick < 62) {
        Target a = target();
        Target b = chance(0.6) ? target() : anywhere();
        const int frames = between(4, 45);
        drag(new_finger(), a, b, f, frames);
        // The drag lifts at f + frames + 1, so the next action starts at least a frame after it.
        busy_until_ = f + static_cast<std::uint64_t>(frames + 2 + between(0, 20));
        note("drag " + at(a.at) + " on " + a.what + " to " + at(b.at) + " on " + b.what);
    } else if (pick < 70) {
        // Two fingers at once: two taps in the same frame, or one tapping while one drags.
        Target a = target(), b = target();
        if (chance(0.7)) {
            tap(new_finger(), a, f, between(1, 10));
            tap(new_finger(), b, f, between(1, 10));
            note("two fingers tap " + at(a.at) + " on " + a.what + " and " + at(b.at) + " on " +
                 b.what);
            busy_until_ = f + static_cast<std::uint64_t>(12 + between(0, 30));
        } else {
            Target to = chance(0.5) ? target() : anywhere();
            const int frames = between(6, 40);
            drag(new_finger(), a, to, f, frames);
            // Drawn one after the other: a call's arguments are worked out in an order each
            // compiler chooses (arm64's GCC takes them the other way round), and the same seed
            // must play the same game everywhere.
            const auto tap_at = f + static_cast<std::uint64_t>(between(0, frames));
            const int hold = between(1, 8);
            tap(new_finger(), b, tap_at, hold);
            note("one finger drags " + at(a.at) + " on " + a.what + " to " + at(to.at) +
                 " while one taps " + at(b.at) + " on " + b.what);
            // The tap may start as late as the drag's last move and be held for 8, so 12 frames
            // more clear them both.
            busy_until_ = f + static_cast<std::uint64_t>(frames + 12 + between(0, 20));
        }
    } else if (pick < 72) {
        const bool long_hold = pick == 71;
        // At 60 frames a second the long hold lasts from one second to a little over two.
        const int hold = long_hold ? between(60, 130) : between(2, 6);
        planned_.push_back({f, RawEvent::back(true)});
        planned_.push_back({f + static_cast<std::uint64_t>(hold), RawEvent::back(false)});
        busy_until_ = f + static_cast<std::uint64_t>(hold + between(5, 60));
        note(long_hold ? "the back key held" : "the back key");
    } else if (pick < 80) {
        static const char* const kOutcomes[] = {R"({"fail_now": "all"})", R"({"load_now": "all"})",
                                                R"({"close": true})"};
        const char* outcome = kOutcomes[between(0, 2)];
        // This goes straight to the engine, not through planned_, and leaves busy_until_ alone:
        // the wanderer acts again on the next frame. The network and the turn do the same.
        candy::ads::handle_ads_event(engine_, nlohmann::json::parse(outcome));
        note(std::string("the ads: ") + outcome);
    } else if (pick < 82) {
        offline_ = !offline_;
        candy::ads::handle_ads_event(engine_, {{"offline", offline_}});
        note(offline_ ? "the network goes" : "the network comes back");
    } else if (pick == 82 && chance(0.3)) {
        turn();
    } else {
        // A child looking; now and then long enough for the hand to show what to do.
        const int look = chance(0.25) ? between(240, 600) : between(10, 120);
        // The long look is 4 to 10 seconds, the short one at most 2.
        busy_until_ = f + static_cast<std::uint64_t>(look);
        note("looks for " + std::to_string(look) + " frames");
    }
}

}  // namespace soak
