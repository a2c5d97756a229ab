#include "core/sprite_button.hpp"

#include "platform/audio/audio.hpp"
#include "platform/render/render.hpp"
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
    r.field("viewCamera", &SpriteButton::viewCamera)
        .field("itemNumber", &SpriteButton::itemNumber)
        .field("buttonDownSound", &SpriteButton::buttonDownSound)
        .field("buttonUpSound", &SpriteButton::buttonUpSound)
        .field("buttonPressedSound", &SpriteButton::buttonPressedSound)
        .field("targetObject", &SpriteButton::targetObject)
        .field("ActionDown", &SpriteButton::ActionDown)
        .field("ActionUp", &SpriteButton::ActionUp)
        .field("targetScale", &SpriteButton::targetScale)
        // A press is a blink of the eye; seconds of it and the button seems dead to a child.
        .field("scaleTime", &SpriteButton::scaleTime, {0, 5})
        .field("pressedWaitTime", &SpriteButton::pressedWaitTime, {0, 5});
    r.check([](const SpriteButton& b, SceneCheck& check) {
        const Audio* audio = b.world().services().find<Audio>();
        for (const std::string* clip :
             {&b.buttonDownSound, &b.buttonUpSound, &b.buttonPressedSound})
            if (audio && !clip->empty() && !audio->has_clip(*clip))
                check.problem("no sound \"" + *clip + "\"");
        GameObject* target = b.targetObject.get();
        if (!target) {
            if (!b.ActionUp.empty() || !b.ActionDown.empty())
                check.problem("actions but no targetObject");
            return;
        }
        if (!b.ActionDown.empty()) check.operation(*target, b.ActionDown, 0);
        if (!b.ActionUp.empty()) check.operation(*target, b.ActionUp, b.itemNumber != 0 ? 1 : 0);
    });
}

// [SECTION] Set-up

void SpriteButton::on_start()
{
    // The camera: one on this object or up the parent chain, else the main one.
    if (!viewCamera) {
        for (GameObject* o = &object(); o; o = o->parent())
            if (o->get<Camera>()) {
                viewCamera = o->ref();
                break;
            }
    }
    if (!viewCamera)
        if (Camera* main = main_camera(world())) viewCamera = main->object().ref();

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

    bool has_sound =
        !buttonDownSound.empty() || !buttonUpSound.empty() || !buttonPressedSound.empty();
    if (has_sound && !object().get<AudioSource>())
        object().add<AudioSource>().play_on_awake = false;
}

void SpriteButton::on_create()
{
    show_answering(enabled());
}

void SpriteButton::on_enable()
{
    buttonDown = false;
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
    if (buttonDown) return;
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
    if (GameObject* o = viewCamera.get())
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
// A tap held for three frames, targetScale 1.1, scaleTime 0.05 s at 60 frames a second:
//
//   frame  pointer   button
//   0      down      buttonDown, scale 1.0 x base
//   1..3   held      grows to 1.1 x base, then down sound, ActionDown
//   ...    up        shrinks back over 0.05 s, pressed sound, ActionUp, wait pressedWaitTime
//   ...              buttonDown false: the next press is taken
//
// A panel that takes the screen (the frame `kept_from_game`) before ActionUp lets the press go:
// the button shrinks back and sends nothing more, however its finger lifts. So does let_go().

bool SpriteButton::scale_step(float a, float b, Vec3 base, float start)
{
    float t = real_time() - start;
    bool done = t >= scaleTime;
    float factor = done ? b : a + (b - a) * t / scaleTime;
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
    buttonDown = true;
    held_over_ = true;
    let_go_ = false;
    const Vec3 base = object().local_scale();
    const bool scales = targetScale != 1.0f;

    if (scales)
        for (float s = real_time(); !scale_step(1.0f, targetScale, base, s);) co_await next_frame();
    bool let_go = input().kept_from_game || let_go_;
    if (!let_go) {
        play(buttonDownSound);
        if (targetObject && !ActionDown.empty()) targetObject->send(ActionDown);
    }

    while (!let_go) {
        std::optional<Vec2> at = pointer(finger);
        if (!at) break;
        bool over = hits(*at);
        if (!over && held_over_) {
            if (scales)
                for (float s = real_time(); !scale_step(targetScale, 1.0f, base, s);)
                    co_await next_frame();
            play(buttonUpSound);
            held_over_ = false;
        } else if (over && !held_over_) {
            if (scales)
                for (float s = real_time(); !scale_step(1.0f, targetScale, base, s);)
                    co_await next_frame();
            play(buttonDownSound);
            held_over_ = true;
        }
        co_await next_frame();
        let_go = input().kept_from_game || let_go_;
    }

    if (held_over_) {
        if (scales)
            for (float s = real_time(); !scale_step(targetScale, 1.0f, base, s);)
                co_await next_frame();
        // Another finger's button may have put a panel up in this very frame.
        if (!let_go && !input().kept_from_game && !let_go_) {
            play(buttonPressedSound);
            if (targetObject && !ActionUp.empty()) {
                if (itemNumber != 0)
                    targetObject->send(ActionUp, itemNumber);
                else
                    targetObject->send(ActionUp);
                input().acted = true;
            }
            if (object().active_in_hierarchy()) co_await wait_real(pressedWaitTime);
        }
    }
    buttonDown = false;
}

void SpriteButton::play(const std::string& clip)
{
    if (clip.empty()) return;
    if (auto* source = object().get<AudioSource>()) source->play_one_shot(clip, 1.0f);
}

nlohmann::json SpriteButton::dump_state() const
{
    nlohmann::json j = Component::dump_state();
    j["buttonDown"] = buttonDown;
    return j;
}
