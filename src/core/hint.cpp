#include "core/hint.hpp"

#include "core/sprite_button.hpp"
#include "platform/input/input.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/renderers.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/runtime/time.hpp"
#include "platform/runtime/world.hpp"
#include "platform/tween/tween.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

using candy::Vec2;
using candy::Vec3;

namespace {

// The hand's picture has its fingertip at its centre and its palm below and to the right; on
// the right of the screen it is turned over, so the palm stays on the screen.
constexpr float kTurnOverX = 1.2f;
// Lifted, the hand stands this far along the arm (down and to the side) from the point.
constexpr Vec2 kLift{0.22f, -0.22f};
constexpr float kPressedScale = 0.85f;
// A target that moves less than this in a frame stands still for the hand: a button sliding
// in has nearly come to rest by then.
constexpr float kStill = 0.01f;

bool near(Vec2 a, Vec2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y) < kStill;
}
bool same_gesture(const HintStep& a, const HintStep& b)
{
    return a.kind == b.kind && near(a.from, b.from) && near(a.to, b.to);
}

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

// The screen point where a finger takes the object, when it is drawn there: active, its sprite
// shown, and that point on the picture.
std::optional<Vec2> drawn_at(const candy::GameObject& o)
{
    if (!o.active_in_hierarchy()) return std::nullopt;
    const auto* sprite = o.get<candy::SpriteRenderer>();
    if (!sprite || !sprite->enabled()) return std::nullopt;
    const candy::Camera* camera = candy::main_camera(o.world());
    if (!camera) return std::nullopt;
    const Vec2 grip = place_of(o);
    Vec2 at = camera->world_to_screen({grip.x, grip.y, o.position().z});
    // Inside the picture: on a screen wider than the art is made for, the border beside it
    // shows nothing of what waits off stage there and takes no tap.
    const candy::Input& input = o.world().services().get<candy::Input>();
    const candy::ReferenceBox shown = input.picture_area();
    const Vec2 r = candy::screen_to_reference(at, input.safe_frame());
    if (r.x < shown.x0 || r.x > shown.x1 || r.y < shown.y0 || r.y > shown.y1) return std::nullopt;
    return at;
}

}  // namespace

// [SECTION] What the hand may point at

Vec2 place_of(const candy::GameObject& o)
{
    if (const auto* box = o.get<candy::BoxCollider>()) {
        auto [lo, hi] = box->world_bounds();
        return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    }
    return {o.position().x, o.position().y};
}

std::optional<HintStep> tap_on(const candy::GameObject* button)
{
    if (!button) return std::nullopt;
    const auto* b = button->get<SpriteButton>();
    std::optional<Vec2> at = drawn_at(*button);
    if (!b || !at || !b->would_take(*at)) return std::nullopt;
    return HintStep::tap(place_of(*button));
}

std::optional<HintStep> drag_from(const candy::GameObject* item, Vec2 to)
{
    if (!item) return std::nullopt;
    std::optional<Vec2> at = drawn_at(*item);
    const candy::Camera* camera = candy::main_camera(item->world());
    if (!at || !camera) return std::nullopt;
    auto hit = candy::raycast_all(item->world(), camera->screen_ray(*at),
                                  std::numeric_limits<float>::infinity());
    if (!hit || &hit->collider->object() != item) return std::nullopt;
    return HintStep::drag(place_of(*item), to);
}

bool panel_open(const candy::GameObject& panel, float at_least)
{
    if (panel.local_scale().x < at_least) return false;
    auto* tweens = panel.world().services().find<candy::Tweens>();
    if (!tweens) return true;
    std::optional<Vec3> to = tweens->heading(panel, candy::TweenKind::Scale);
    return !to || to->x > 0;
}

// [SECTION] The hand

void Hint::reflect(candy::Reflect<Hint>& r)
{
    r.field("source", &Hint::source)
        .field("idleSeconds", &Hint::idle_seconds)
        .field("gestureSeconds", &Hint::gesture_seconds)
        .field("firstAtOnce", &Hint::first_at_once)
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
    rest_scale_ = object().local_scale();
    idle_ = first_at_once ? idle_seconds : 0;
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
    if (idle_ + candy::kLongestFrame < idle_seconds) {
        // Hidden now and in the next frame too, whatever the step: asking for it (is the
        // button covered, is the item drawn) waits for the frame before one that could show
        // it, which tells whether its target stands still.
        last_from_.reset();
        set_visible(false);
        return;
    }
    const HintSource* src = find_source();
    std::optional<HintStep> step = src ? src->next_step() : std::nullopt;
    // A target sliding in waits: where the step begins moved less than kStill since last frame.
    bool still = step && last_from_ && near(step->from, *last_from_);
    last_from_ = step ? std::optional<Vec2>(step->from) : std::nullopt;
    if (!still || idle_ < idle_seconds) {
        set_visible(false);
        return;
    }
    if (!showing_ || !same_gesture(*step, *step_)) gesture_clock_ = 0;
    step_ = step;
    set_visible(true);
    place(*step, gesture_clock_);
    gesture_clock_ += delta_time();
    if (gesture_clock_ >= gesture_seconds) gesture_clock_ -= gesture_seconds;
}

void Hint::place(const HintStep& step, float t)
{
    float u = gesture_seconds > 0 ? t / gesture_seconds : 0;
    Vec2 at;
    float depth = 0;
    if (step.kind == HintStep::Kind::Tap) {
        depth = press_depth(u);
        at = step.from;
    } else {
        // Press on the item, carry it over, lift at the end.
        depth = u < 0.15f ? smooth(u / 0.15f) : u < 0.75f ? 1 : 1 - smooth((u - 0.75f) / 0.15f);
        float glide = smooth((u - 0.15f) / 0.55f);
        at = step.from + (step.to - step.from) * glide;
    }
    bool turned = at.x > kTurnOverX;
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
    // The step the hand would show now, shown yet or not: the browser test plays by it.
    if (const HintSource* src = find_source()) {
        if (std::optional<HintStep> next = src->next_step()) {
            j["next"] = {{"kind", next->kind == HintStep::Kind::Tap ? "tap" : "drag"},
                         {"from", next->from},
                         {"to", next->to}};
        }
    }
    return j;
}
