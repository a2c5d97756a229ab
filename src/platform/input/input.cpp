#include "platform/input/input.hpp"

#include "platform/runtime/math_json.hpp"
#include "platform/runtime/time.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace candy {

// [SECTION] Screen and viewport

void Input::set_screen_size(int width, int height)
{
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void Input::take_frame()
{
    queue_.take_frame(state_,
                      [this](Vec2 screen) { return on_picture(screen, width_, height_, insets_); });
}

// [SECTION] Cameras

namespace {

// What a conversion needs of a camera; a scene without one is seen through the game's
// default view (eye at z = -10, half-height 5, centred on the origin).
struct View {
    Vec3 eye{0, 0, -10};
    float near_plane = 0.3f;
    float far_plane = 1000.0f;
    ScreenView screen;

    Vec3 to_world(Vec2 s, float depth) const
    {
        Vec2 p = screen.screen_to_world(s);
        return {p.x, p.y, eye.z + near_plane + depth};
    }
    Vec2 to_screen(Vec3 p) const { return screen.world_to_screen({p.x, p.y}); }
};

SafeFrame frame_of(const World& world)
{
    if (const Input* in = world.services().find<Input>()) return in->safe_frame();
    return SafeFrame{};
}

View view_of(const Camera& c)
{
    View v;
    v.eye = c.object().position();
    v.near_plane = c.near_plane;
    v.far_plane = c.far_plane;
    v.screen = {.eye = {v.eye.x, v.eye.y},
                .half_height = c.half_height > 0 ? c.half_height : kDefaultHalfHeight,
                .frame = frame_of(c.world())};
    return v;
}

View view_of(const World& world)
{
    if (const Camera* c = main_camera(world)) return view_of(*c);
    View v;
    v.screen.frame = frame_of(world);
    return v;
}

}  // namespace

void Camera::reflect(Reflect<Camera>& r)
{
    r.field("half_height", &Camera::half_height)
        .field("near_plane", &Camera::near_plane)
        .field("far_plane", &Camera::far_plane)
        .field("main", &Camera::main)
        .field("border", &Camera::border);
}

Vec3 Camera::screen_to_world(Vec2 screen, float depth) const
{
    return view_of(*this).to_world(screen, depth);
}

Vec2 Camera::world_to_screen(Vec3 world) const
{
    return view_of(*this).to_screen(world);
}

Ray Camera::screen_ray(Vec2 screen) const
{
    return {screen_to_world(screen, 0.0f), {0, 0, 1}};
}

Camera* main_camera(const World& world)
{
    Camera* first = nullptr;
    for (Component* c : world.components_of(type_info<Camera>())) {
        auto& cam = static_cast<Camera&>(*c);
        if (!cam.active_and_enabled()) continue;
        if (cam.main) return &cam;
        if (!first) first = &cam;
    }
    return first;
}

// [SECTION] Colliders and ray casts

void BoxCollider::reflect(Reflect<BoxCollider>& r)
{
    r.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

nlohmann::json BoxCollider::dump_state() const
{
    return {{"enabled", enabled()}, {"center", center}, {"size", size}};
}

std::pair<Vec3, Vec3> BoxCollider::world_bounds() const
{
    const GameObject& o = object();
    Vec3 scale = o.world_scale();
    Vec3 c = o.position() + center * scale;
    Vec3 half{std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f,
              std::fabs(size.z * scale.z) * 0.5f};
    return {c - half, c + half};
}

std::optional<float> BoxCollider::raycast(const Ray& ray, float max_distance) const
{
    auto [lo, hi] = world_bounds();
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float mn[3] = {lo.x, lo.y, lo.z};
    const float mx[3] = {hi.x, hi.y, hi.z};
    // Slabs: the ray is inside the box between the last entry and the first exit.
    float enter = 0.0f;
    float leave = max_distance;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) {
            // A box with no width across the ray (a panel scaled shut collapses its items
            // onto one point) is hit by nothing, not even through that point.
            if (!(mn[i] < mx[i]) || o[i] < mn[i] || o[i] > mx[i]) return std::nullopt;
            continue;
        }
        float t0 = (mn[i] - o[i]) / d[i];
        float t1 = (mx[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return std::nullopt;
    }
    return enter;
}

namespace {

// A collider whose object's only use of it is a button switched off neither takes a tap nor
// covers what lies under it: a closing grid's tiles, shrinking past the tiles of the grid that
// opens, would otherwise swallow the taps meant for those.
bool lets_rays_through(const GameObject& o)
{
    bool through = false;
    for (const auto& c : o.components()) {
        if (c->removed()) continue;
        if (c->wants_pointer() && c->active_and_enabled()) return false;
        through = through || c->lets_rays_through();
    }
    return through;
}

}  // namespace

std::optional<RayHit> raycast_all(const World& world, const Ray& ray, float max_distance)
{
    std::optional<RayHit> best;
    // The colliders alone, in the order they were made: a hand that asks every frame whether a
    // tap would land walks these, not every component of the scene.
    for (Component* component : world.components_of(type_info<BoxCollider>())) {
        auto& c = static_cast<BoxCollider&>(*component);
        if (c.removed() || !c.active_and_enabled()) continue;
        auto d = c.raycast(ray, max_distance);
        if (d && lets_rays_through(c.object())) continue;
        // At equal distance the later collider wins: it belongs to what is drawn over.
        if (d && (!best || *d <= best->distance)) best = RayHit{&c, *d};
    }
    return best;
}

// [SECTION] Pointer dispatch
//
// The primary pointer over frames (the collider's object gets the calls):
//
//   frame      held  down  up    call
//   press       1     1    0     on_press   (UI button under the pointer: it takes the press)
//   hold        1     0    0     on_drag    (every frame, moved or not)
//   release     0     0    1     on_release (wherever the pointer is; a button clicks if inside)
//
// A component that is disabled, removed or whose object has gone gets nothing more; the
// object is kept through a checked reference, so its destruction mid-drag is harmless.

namespace {

using Hook = void (Component::*)();

void call_components(World& world, GameObject* object, Hook hook, const char* name)
{
    if (!object || object->destroyed()) return;
    // Serials first: a call may add or remove components of this object.
    std::vector<ComponentRef> targets;
    for (const auto& c : object->components()) targets.emplace_back(c.get());
    for (const ComponentRef& ref : targets) {
        Component* c = ref.get();
        if (!c || !c->active_and_enabled()) continue;
        world.guard(c, name, [&] { (c->*hook)(); });
    }
}

Component* control_under(const World& world, Vec2 reference_point)
{
    // The last one in scene order is drawn on top and takes the press; a cover drawn over it
    // (on an object with no control of its own) hides it.
    Component* top = nullptr;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.active_self() || o.destroyed()) return;
        Component* control_here = nullptr;
        bool covered_here = false;
        bool has_control = false;
        for (const auto& c : o.components()) {
            if (!c->active_and_enabled()) continue;
            if (auto* control = dynamic_cast<ScreenControl*>(c.get())) {
                has_control = true;
                if (control->hit(reference_point)) control_here = c.get();
            } else if (auto* cover = dynamic_cast<ScreenCover*>(c.get())) {
                covered_here = covered_here || cover->covers(reference_point);
            }
        }
        if (control_here)
            top = control_here;
        else if (covered_here && !has_control)
            top = nullptr;
        for (std::size_t i = 0; i < o.child_count(); ++i) walk(o.child(i));
    };
    for (GameObject* root : world.roots()) walk(*root);
    return top;
}

void release(World& world, Input& input, Vec2 reference_point)
{
    Input::Capture capture = input.capture();
    input.capture() = {};
    if (capture.object)
        call_components(world, capture.object.get(), &Component::on_release, "on_release");
    Component* c = capture.button.get();
    auto* control = dynamic_cast<ScreenControl*>(c);
    if (!control || !c->active_and_enabled()) return;
    // It clicks only where it is still the control on top: a picture that has come over it
    // since the press (a loading screen) hides it.
    if (input.state().kept_from_game || !control->accepts_press() ||
        !control->hit(reference_point) || control_under(world, reference_point) != c)
        return;
    world.guard(c, "click", [&] { control->click(); });
    input.state().acted = true;
}

}  // namespace

void dispatch_pointer(World& world)
{
    Input* input = world.services().find<Input>();
    if (!input) return;
    const InputState& s = input->state();
    Vec2 reference = screen_to_reference(s.pointer, input->safe_frame());
    Input::Capture& capture = input->capture();

    if (s.pointer_down) {
        // A press whose release was never seen (focus lost) ends before the new one begins.
        if (capture.object || capture.button) release(world, *input, reference);
        if (Component* c = control_under(world, reference)) {
            // A button that cannot be used still covers the world below it.
            if (dynamic_cast<ScreenControl*>(c)->accepts_press()) capture.button = ComponentRef(c);
        } else {
            View view = view_of(world);
            Ray ray{view.to_world(s.pointer, 0.0f), {0, 0, 1}};
            if (auto hit = raycast_all(world, ray, view.far_plane - view.near_plane)) {
                capture.object = hit->collider->object().ref();
                call_components(world, capture.object.get(), &Component::on_press, "on_press");
            }
        }
        if (s.pointer_held) return;
    }
    if (!s.pointer_held) {
        if (input->capture().object || input->capture().button) release(world, *input, reference);
        return;
    }
    if (GameObject* o = capture.object.get())
        call_components(world, o, &Component::on_drag, "on_drag");
}

PanelInput ModalInput::take(InputState& in, bool up, double now)
{
    PanelInput got;
    bool back_down = in.back_held && !back_was_held_;
    back_was_held_ = in.back_held;
    if (!in.back_held) back_kept_ = false;
    auto keep_pointer = [&] {
        in.kept_from_game = true;
        in.pointer_down = false;
        in.pointer_up = false;
        in.touches.clear();
    };
    bool touching = in.pointer_held || in.pointer_down || !in.touches.empty();
    if (!up) {
        if (back_kept_) in.back_held = false;
        if (was_up_) {  // the panel went since the last frame
            quiet_until_ = now + kQuietAfterClose;
            touch_kept_ = touching;
            quiet_after_touch_ = touching;
        }
        was_up_ = false;
        if (touch_kept_) {
            keep_pointer();
            if (!touching) {
                touch_kept_ = false;
                if (quiet_after_touch_) quiet_until_ = now + kQuietAfterClose;
                quiet_after_touch_ = false;
            }
        } else if (now < quiet_until_ - kTimeSlack) {
            touch_kept_ = touching && !in.pointer_up;
            keep_pointer();
        }
        return got;
    }
    was_up_ = true;
    touch_kept_ = false;
    quiet_after_touch_ = false;
    if (in.back_held) {
        back_kept_ = true;
        in.back_held = false;
        got.back_pressed = back_down;
    }
    got.pointer_down = in.pointer_down;
    got.pointer_up = in.pointer_up;
    got.pointer = in.pointer;
    keep_pointer();
    return got;
}

void register_input_components(ComponentRegistry& registry)
{
    registry.add<Camera>();
    registry.add<BoxCollider>();
}

}  // namespace candy
