#include "core/sprite_button.hpp"

#include "platform/audio/audio.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/renderers.hpp"
#include "platform/runtime/world.hpp"
#include "platform/tween/tween.hpp"

#include <nlohmann/json.hpp>

#include <limits>

using namespace candy;

namespace {

// A tap tests the button's own collider this far along the ray: anything in the scene.
constexpr float kReach = 100000000.0f;
// Another collider covers the button only when it is nearer by more than this.
constexpr float kCoverMargin = 0.01f;

}  // namespace

void SpriteButton::reflect(Reflect<SpriteButton>& r)
{
    r.field("viewCamera", &SpriteButton::view_camera)
        .field("itemNumber", &SpriteButton::item_number)
        .field("buttonDownSound", &SpriteButton::down_sound)
        .field("buttonUpSound", &SpriteButton::up_sound)
        .field("buttonPressedSound", &SpriteButton::pressed_sound)
        .field("targetObject", &SpriteButton::target)
        .field("ActionDown", &SpriteButton::down_operation)
        .field("ActionUp", &SpriteButton::up_operation)
        .field("targetScale", &SpriteButton::press_scale)
        // A press is a blink of the eye; seconds of it and the button seems dead to a child.
        .field("scaleTime", &SpriteButton::scale_time, {0, 5})
        .field("pressedWaitTime", &SpriteButton::pressed_wait_time, {0, 5});
    r.check([](const SpriteButton& b, SceneCheck& check) {
        const Audio* audio = b.world().services().find<Audio>();
        for (const std::string* clip : {&b.down_sound, &b.up_sound, &b.pressed_sound})
            if (audio && !clip->empty() && !audio->has_clip(*clip))
                check.problem("no sound \"" + *clip + "\"");
        GameObject* target = b.target.get();
        if (!target) {
            if (!b.up_operation.empty() || !b.down_operation.empty())
                check.problem("actions but no targetObject");
            return;
        }
        if (!b.down_operation.empty()) check.operation(*target, b.down_operation, 0);
        if (!b.up_operation.empty())
            check.operation(*target, b.up_operation, b.item_number != 0 ? 1 : 0);
    });
}

// [SECTION] Set-up

void SpriteButton::on_start()
{
    // The camera: one on this object or up the parent chain, else the main one.
    if (!view_camera) {
        for (GameObject* o = &object(); o; o = o->parent())
            if (o->get<Camera>()) {
                view_camera = o->ref();
                break;
            }
    }
    if (!view_camera)
        if (Camera* main = main_camera(world())) view_camera = main->object().ref();

    // A collider as big as the sprite, thin along the view.
    if (!object().get<BoxCollider>()) {
        BoxCollider& box = object().add<BoxCollider>();
        if (auto* sprite = object().get<SpriteRenderer>()) {
            if (auto* art = world().services().find<ArtLibrary>())
                if (auto size = art->pixel_size(sprite->collection, sprite->sprite()))
                    box.size = {size->x / 100.0f, size->y / 100.0f, box.size.z};
        }
        box.size.z = 0.2f;
    }

    bool has_sound = !down_sound.empty() || !up_sound.empty() || !pressed_sound.empty();
    if (has_sound && !object().get<AudioSource>())
        object().add<AudioSource>().play_on_awake = false;
}

void SpriteButton::on_create()
{
    show_answering(enabled());
}

void SpriteButton::on_enable()
{
    pressing = false;
    show_answering(true);
}

void SpriteButton::on_disable()
{
    show_answering(false);
}

void SpriteButton::set_muted_when_off(bool muted)
{
    muted_when_off_ = muted;
    show_answering(enabled());
}

void SpriteButton::show_answering(bool answers)
{
    if (auto* sprite = object().get<SpriteRenderer>()) sprite->muted = !answers && muted_when_off_;
}

// [SECTION] Press detection

void SpriteButton::on_update()
{
    if (pressing) return;
    const InputState& in = world().services().get<Input>().state();
    if (in.kept_from_game) return;  // a panel over the game has the frame's touches
    if (in.multi_touch && !in.touches.empty()) {
        for (const Touch& t : in.touches) {
            if (t.phase != TouchPhase::Began || !tapped(t.position)) continue;
            start(press(t.finger_id));
            return;
        }
    }
    if (in.pointer_down && tapped(in.pointer)) start(press(-1));
}

const Camera* SpriteButton::camera() const
{
    if (GameObject* o = view_camera.get())
        if (const Camera* c = o->get<Camera>()) return c;
    return main_camera(world());
}

bool SpriteButton::tapped(Vec2 screen) const
{
    const Camera* cam = camera();
    auto* own = object().get<BoxCollider>();
    if (!cam || !own || !own->enabled()) return false;
    Ray ray = cam->screen_ray(screen);
    std::optional<float> d = own->raycast(ray, kReach);
    if (!d) return false;
    return !raycast_all(world(), ray, *d - kCoverMargin).has_value();
}

bool SpriteButton::hits(Vec2 screen) const
{
    const Camera* cam = camera();
    auto* own = object().get<BoxCollider>();
    if (!cam || !own) return false;
    return own->raycast(cam->screen_ray(screen), std::numeric_limits<float>::infinity())
        .has_value();
}

std::optional<Vec2> SpriteButton::pointer(int finger) const
{
    const InputState& in = world().services().get<Input>().state();
    if (finger == -1) {
        if (in.pointer_held) return in.pointer;
        return std::nullopt;
    }
    for (const Touch& t : in.touches)
        if (t.finger_id == finger) {
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled)
                return std::nullopt;
            return t.position;
        }
    return std::nullopt;
}

// [SECTION] Press handling
//
// A tap held for three frames, press_scale 1.1, scale_time 0.05 s at 60 frames a second:
//
//   frame  pointer   button
//   0      down      pressing, scale 1.0 x base
//   1..3   held      grows to 1.1 x base, then down sound, down_operation
//   ...    up        shrinks back over 0.05 s, pressed sound, up_operation,
//                    wait pressed_wait_time
//   ...              pressing false: the next press is taken
//
// A panel that takes the screen (the frame `kept_from_game`) before up_operation lets the press
// go: the button shrinks back and sends nothing more, however its finger lifts. So does let_go().

bool SpriteButton::scale_step(float from, float to, Vec3 base, float start)
{
    float t = real_time() - start;
    bool done = t >= scale_time;
    float factor = done ? to : from + (to - from) * t / scale_time;
    object().set_local_scale(base * factor);
    // A pulse running on the button writes its scale after this in the frame; it takes the
    // factor along, so the press shows over the pulse and the pulse keeps its own time.
    if (auto* tweens = world().services().find<Tweens>())
        tweens->set_scale_factor(object(), factor);
    return done;
}

InputState& SpriteButton::input() const
{
    return world().services().get<Input>().state();
}

Sequence SpriteButton::press(int finger)
{
    pressing = true;
    held_over_ = true;
    let_go_ = false;
    const Vec3 base = object().local_scale();
    const bool scales = press_scale != 1.0f;

    if (scales)
        for (float s = real_time(); !scale_step(1.0f, press_scale, base, s);) co_await next_frame();
    bool let_go = input().kept_from_game || let_go_;
    if (!let_go) {
        play(down_sound);
        if (target && !down_operation.empty()) target->send(down_operation);
    }

    while (!let_go) {
        std::optional<Vec2> at = pointer(finger);
        if (!at) break;
        bool over = hits(*at);
        if (!over && held_over_) {
            if (scales)
                for (float s = real_time(); !scale_step(press_scale, 1.0f, base, s);)
                    co_await next_frame();
            play(up_sound);
            held_over_ = false;
        } else if (over && !held_over_) {
            if (scales)
                for (float s = real_time(); !scale_step(1.0f, press_scale, base, s);)
                    co_await next_frame();
            play(down_sound);
            held_over_ = true;
        }
        co_await next_frame();
        let_go = input().kept_from_game || let_go_;
    }

    if (held_over_) {
        if (scales)
            for (float s = real_time(); !scale_step(press_scale, 1.0f, base, s);)
                co_await next_frame();
        // Another finger's button may have put a panel up in this very frame.
        if (!let_go && !input().kept_from_game && !let_go_) {
            play(pressed_sound);
            if (target && !up_operation.empty()) {
                if (item_number != 0)
                    target->send(up_operation, item_number);
                else
                    target->send(up_operation);
                input().acted = true;
            }
            if (object().active_in_hierarchy()) co_await wait_real(pressed_wait_time);
        }
    }
    pressing = false;
}

void SpriteButton::play(const std::string& clip)
{
    if (clip.empty()) return;
    if (auto* source = object().get<AudioSource>()) source->play_one_shot(clip, 1.0f);
}

nlohmann::json SpriteButton::dump_state() const
{
    nlohmann::json j = Component::dump_state();
    j["buttonDown"] = pressing;
    return j;
}
