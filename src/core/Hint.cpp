#include "core/Hint.hpp"

#include "platform/input/input.hpp"
#include "platform/render/render.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/tween/tween.hpp"

#include <algorithm>

using candy::Vec2;
using candy::Vec3;

namespace {

// The hand's picture has its fingertip at its centre and its palm below and to the right; on
// the right of the screen it is turned over, so the palm stays on the screen.
constexpr float kTurnOverX = 1.2f;
// Lifted, the hand stands this far along the arm (down and to the side) from the point.
constexpr Vec2 kLift{0.22f, -0.22f};
constexpr float kPressedScale = 0.85f;

// Eases from 0 to 1 with no speed at either end: 0.25 gives 0.156, 0.5 gives 0.5. The clamp lets
// callers pass times before or after their stretch.
float smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// How far down the finger is, 0 (lifted) to 1 (pressed), at phase u of a tap on [0, 1].
float press_depth(float u)
{
    if (u < 0.25f) return smooth(u / 0.25f);
    if (u < 0.45f) return 1;
    if (u < 0.7f) return 1 - smooth((u - 0.45f) / 0.25f);
    return 0;
}

}  // namespace

// The x scale alone cannot tell a growing panel from a shrinking one, so a running scale tween is
// asked for its target; one bound for 0 counts as closing. Without tweens the scale decides alone.
bool panel_open(const candy::GameObject& panel, float at_least)
{
    if (panel.local_scale().x < at_least) return false;
    auto* tweens = panel.world().services().find<candy::Tweens>();
    if (!tweens) return true;
    std::optional<Vec3> to = tweens->heading(panel, candy::TweenKind::Scale);
    return !to || to->x > 0;
}

void Hint::reflect(candy::Reflect<Hint>& r)
{
    r.field("source", &Hint::source)
        .field("idleSeconds", &Hint::idleSeconds)
        .field("gestureSeconds", &Hint::gestureSeconds)
        .check([](const Hint& h, candy::SceneCheck& s) {
            if (!h.object().get<candy::SpriteRenderer>())
                s.problem("Hint on \"" + h.object().name() + "\" has no SpriteRenderer to draw");
            if (!h.find_source())
                s.problem("Hint on \"" + h.object().name() +
                          "\" has no source whose controller tells the next step");
        });
}

const HintSource* Hint::find_source() const
{
    candy::GameObject* o = source.get();
    if (!o) return nullptr;
    for (const auto& c : o->components())
        if (!c->removed())
            if (auto* s = dynamic_cast<const HintSource*>(c.get())) return s;
    return nullptr;
}

void Hint::on_start()
{
    // place() scales from this kept size, not from the current one, so the press does not shrink
    // the hand further each frame.
    rest_scale_ = object().local_scale();
    idle_ = idleSeconds;
    set_visible(false);
}

bool Hint::touched() const
{
    const candy::InputState& in = world().services().get<candy::Input>().state();
    if (in.pointer_down || in.pointer_held) return true;
    for (const candy::Touch& t : in.touches)
        if (t.phase != candy::TouchPhase::Ended && t.phase != candy::TouchPhase::Cancelled)
            return true;
    return false;
}

void Hint::on_update()
{
    // An ad, the gate or the shelf over the game, or the moment after one: a tap would do
    // nothing now, and the time under the panel is no time the child spent stuck.
    if (world().services().get<candy::Input>().state().kept_from_game) {
        set_visible(false);
        return;
    }
    if (touched()) {
        idle_ = 0;
        set_visible(false);
        return;
    }
    idle_ += delta_time();
    const HintSource* src = find_source();
    std::optional<HintStep> step = src ? src->next_step() : std::nullopt;
    if (!step || idle_ < idleSeconds) {
        set_visible(false);
        return;
    }
    if (!showing_ || step != step_) gesture_clock_ = 0;
    step_ = step;
    set_visible(true);
    place(*step, gesture_clock_);
    gesture_clock_ += delta_time();
    if (gesture_clock_ >= gestureSeconds) gesture_clock_ -= gestureSeconds;
}

void Hint::place(const HintStep& step, float t)
{
    float u = gestureSeconds > 0 ? t / gestureSeconds : 0;
    Vec2 at;
    float depth = 0;
    if (step.kind == HintStep::Kind::Tap) {
        depth = press_depth(u);
        at = step.from;
    } else {
        // Press on the item, carry it over, lift at the end.
        depth = u < 0.15f ? smooth(u / 0.15f) : u < 0.75f ? 1 : 1 - smooth((u - 0.75f) / 0.15f);
        // The glide runs from phase 0.15 to 0.7, inside the pressed stretch of 0.15 to 0.75, so
        // the finger travels only while down. At phase 0.425 it is halfway.
        float glide = smooth((u - 0.15f) / 0.55f);
        at = step.from + (step.to - step.from) * glide;
    }
    bool turned = at.x > kTurnOverX;
    // The lift turns with the picture and fades as the finger presses: for a point at x 2 the hand
    // goes from 1.78 to 2.
    Vec2 lift = turned ? Vec2{-kLift.x, kLift.y} : kLift;
    Vec3 p = object().position();
    object().set_position({at.x + lift.x * (1 - depth), at.y + lift.y * (1 - depth), p.z});
    float s = 1 - (1 - kPressedScale) * depth;
    object().set_local_scale(
        {rest_scale_.x * s * (turned ? -1.0f : 1.0f), rest_scale_.y * s, rest_scale_.z});
}

void Hint::set_visible(bool on)
{
    showing_ = on;
    if (!on) step_.reset();
    if (auto* r = object().get<candy::SpriteRenderer>()) r->set_enabled(on);
}

nlohmann::json Hint::dump_state() const
{
    nlohmann::json j = {{"showing", showing_}, {"idle", idle_}};
    if (showing_ && step_) {
        j["kind"] = step_->kind == HintStep::Kind::Tap ? "tap" : "drag";
        j["from"] = step_->from;
        j["to"] = step_->to;
    }
    return j;
}
