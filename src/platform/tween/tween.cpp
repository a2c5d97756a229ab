#include "platform/tween/tween.hpp"

#include "platform/runtime/math_json.hpp"
#include "platform/runtime/time.hpp"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

namespace candy {

// [SECTION] Easing

float ease_out_expo(float t)
{
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return 1.0f - std::exp2(-10.0f * t);
}

float ease_linear(float t)
{
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return t;
}

// [SECTION] Storage
//
// The live tweens sit packed in `live`, in request order, each in a small slot that holds only
// what a frame needs; the request itself (the completion call's name and target, what the
// conflict rule compares) waits in `requests`, reached through the tween's handle. A handle
// stays with its tween while the slot moves, so an object's tweens are chained through handles.
// Advancing walks `live` once and closes up the gaps of the finished tweens as it goes; a
// completion call that requests new tweens only appends to it, so a steady frame allocates
// nothing.

namespace {

enum class State : std::uint8_t { Delayed, Running, Dead };
enum class EaseKind : std::uint8_t { OutExpo, Linear, Custom };
constexpr std::uint32_t kNone = 0xffffffffu;

struct Live {
    ObjectId object;
    double elapsed = 0;  // delayed: time waited; running: time into the current leg
    Vec3 from;           // the current leg's ends
    Vec3 to;
    float time = 0;
    float delay = 0;
    float scale_factor = 1;  // the object's, as set_scale_factor left it
    std::uint32_t handle = kNone;
    TweenKind kind = TweenKind::Move;
    State state = State::Running;
    Loop loop = Loop::None;
    EaseKind ease = EaseKind::OutExpo;
    bool local = false;
    bool backward = false;  // ping-pong: on the leg back to the start
};

struct Held {
    TweenRequest request;
    std::uint32_t at = kNone;    // the tween's slot in `live`
    std::uint32_t next = kNone;  // the object's next tween (a handle)
};

// The head of one object's chain of tweens, by the object's slot in the world.
struct Chain {
    std::uint32_t generation = 0;
    std::uint32_t head = kNone;
    float scale_factor = 1.0f;
};

const char* kind_name(TweenKind k)
{
    switch (k) {
        case TweenKind::Move:
            return "move";
        case TweenKind::Scale:
            return "scale";
        case TweenKind::Rotate:
            return "rotate";
    }
    return "?";
}

const char* axes_name(Axes a)
{
    switch (a) {
        case Axes::X:
            return "x";
        case Axes::XY:
            return "xy";
        case Axes::XYZ:
            return "xyz";
    }
    return "?";
}

const char* ease_name(Ease e)
{
    if (e == ease_out_expo) return "out_expo";
    if (e == ease_linear) return "linear";
    return "custom";
}

bool identical(const TweenRequest& a, const TweenRequest& b)
{
    return a.kind == b.kind && a.to == b.to && a.axes == b.axes && a.local == b.local &&
           a.time == b.time && a.delay == b.delay && a.loop == b.loop && a.ease == b.ease &&
           a.on_complete == b.on_complete && a.complete_target == b.complete_target;
}

}  // namespace

struct Tweens::Impl {
    explicit Impl(World& w) : world(w) {}

    World& world;
    std::vector<Live> live;
    std::vector<Held> held;  // by handle
    std::vector<std::uint32_t> free;
    std::vector<Chain> chains;
    std::size_t count = 0;

    const Chain* chain_of(ObjectId id) const
    {
        if (id.index >= chains.size()) return nullptr;
        const Chain& c = chains[id.index];
        return c.generation == id.generation ? &c : nullptr;
    }

    // The object's chain, started afresh when its slot last served another object.
    Chain& chain_for(ObjectId id)
    {
        if (id.index >= chains.size()) chains.resize(id.index + 1);
        Chain& c = chains[id.index];
        if (c.generation != id.generation) c = {id.generation, kNone, 1.0f};
        return c;
    }

    const Live& live_of(std::uint32_t handle) const { return live[held[handle].at]; }

    std::uint32_t allocate()
    {
        if (!free.empty()) {
            std::uint32_t h = free.back();
            free.pop_back();
            return h;
        }
        held.emplace_back();
        return static_cast<std::uint32_t>(held.size() - 1);
    }

    void link(std::uint32_t handle, ObjectId object)
    {
        Chain& c = chain_for(object);
        held[handle].next = kNone;
        std::uint32_t* at = &c.head;
        while (*at != kNone) at = &held[*at].next;  // at the end: the chain keeps request order
        *at = handle;
    }

    void unlink(std::uint32_t handle, ObjectId object)
    {
        if (object.index < chains.size()) {
            Chain& c = chains[object.index];
            if (c.generation == object.generation) {
                for (std::uint32_t* at = &c.head; *at != kNone; at = &held[*at].next)
                    if (*at == handle) {
                        *at = held[handle].next;
                        break;
                    }
            }
        }
        held[handle].next = kNone;
    }

    // Ends a tween quietly; its slot is given up when the next walk passes it.
    void kill(std::uint32_t handle)
    {
        Live& t = live[held[handle].at];
        if (t.state == State::Dead) return;
        unlink(handle, t.object);
        t.state = State::Dead;
        --count;
    }

    // A dead tween's slot is left behind: its handle and request go back to be reused.
    void release(std::uint32_t handle)
    {
        Held& h = held[handle];
        h.request.on_complete.clear();
        h.request.complete_target = {};
        h.at = kNone;
        free.push_back(handle);
    }

    std::uint32_t running_of(ObjectId id, TweenKind kind) const
    {
        const Chain* c = chain_of(id);
        for (std::uint32_t h = c ? c->head : kNone; h != kNone; h = held[h].next) {
            const Live& t = live_of(h);
            if (t.state == State::Running && t.kind == kind) return h;
        }
        return kNone;
    }

    // The conflict rule: true when `request` must be dropped; otherwise a running tween of
    // the same kind on the object has been stopped to make room for it.
    bool judge(ObjectId id, const TweenRequest& request)
    {
        std::uint32_t h = running_of(id, request.kind);
        if (h == kNone) return false;
        if (identical(held[h].request, request)) return true;
        kill(h);
        return false;
    }

    float scale_factor(ObjectId id) const
    {
        const Chain* c = chain_of(id);
        return c ? c->scale_factor : 1.0f;
    }

    void set_scale_factor(ObjectId id, float factor)
    {
        Chain& c = chain_for(id);
        c.scale_factor = factor;
        for (std::uint32_t h = c.head; h != kNone; h = held[h].next)
            live[held[h].at].scale_factor = factor;
    }

    // Start values are read now, when the tween starts moving.
    static void take_start(Live& t, const TweenRequest& r, const GameObject& o)
    {
        t.backward = false;
        switch (r.kind) {
            case TweenKind::Move: {
                Vec3 start = r.local ? o.local_position() : o.position();
                Vec3 end = start;
                end.x = r.to.x;
                if (r.axes != Axes::X) end.y = r.to.y;
                if (r.axes == Axes::XYZ) end.z = r.to.z;
                t.from = start;
                t.to = end;
                break;
            }
            case TweenKind::Scale: {
                // The tween's own values leave out the factor it writes them with.
                const float f = t.scale_factor;
                t.from = f != 0.0f ? o.local_scale() * (1.0f / f) : o.local_scale();
                t.to = r.to;
                break;
            }
            case TweenKind::Rotate:
                t.from = {0, 0, o.world_rotation_z()};
                t.to = {0, 0, r.to.z};
                break;
        }
    }

    static void put(const Live& t, GameObject& o, Vec3 v)
    {
        switch (t.kind) {
            case TweenKind::Move:
                if (t.local)
                    o.set_local_position(v);
                else
                    o.set_position(v);
                break;
            case TweenKind::Scale:
                o.set_local_scale(v * t.scale_factor);
                break;
            case TweenKind::Rotate: {
                // The angle is a world orientation; x and y rotation stay as they are.
                Vec3 r = o.local_rotation();
                GameObject* parent = o.parent();
                r.z = v.z - (parent ? parent->world_rotation_z() : 0.0f);
                o.set_local_rotation(r);
                break;
            }
        }
    }

    float eased(const Live& t, float f) const
    {
        switch (t.ease) {
            case EaseKind::OutExpo:
                if (f <= 0.0f) return 0.0f;
                if (f >= 1.0f) return 1.0f;
                return 1.0f - std::exp2(-10.0f * f);
            case EaseKind::Linear:
                if (f <= 0.0f) return 0.0f;
                if (f >= 1.0f) return 1.0f;
                return f;
            case EaseKind::Custom:
                break;
        }
        return held[t.handle].request.ease(f);
    }

    void put_eased(const Live& t, GameObject& o) const
    {
        float f = t.time > 0 ? static_cast<float>(t.elapsed / t.time) : 1.0f;
        put(t, o, t.from + (t.to - t.from) * eased(t, f));
    }

    // Moves a running tween to its `elapsed`; true when it has finished (landed).
    bool place(Live& t, GameObject& o) const
    {
        const double time = t.time;
        if (t.loop == Loop::PingPong) {
            if (time <= 0) {  // no time to travel: it sits on the target
                put(t, o, t.backward ? t.from : t.to);
                return false;
            }
            // Each leg ends on its end exactly; what a frame overshoots runs on the next leg.
            while (t.elapsed + kTimeSlack >= time) {
                t.elapsed = std::max(0.0, t.elapsed - time);
                std::swap(t.from, t.to);
                t.backward = !t.backward;
            }
            put_eased(t, o);
            return false;
        }
        if (t.elapsed + kTimeSlack >= time) {
            put(t, o, t.to);
            return true;
        }
        put_eased(t, o);
        return false;
    }

    void complete(std::uint32_t handle)
    {
        // Out of the chain before the call: the call may ask for the same tween again,
        // which must then run rather than be dropped as identical to this finished one.
        ObjectRef target = held[handle].request.complete_target;
        std::string op = std::move(held[handle].request.on_complete);
        kill(handle);
        if (op.empty()) return;
        GameObject* o = target.get();
        if (!o || o->destroyed()) return;
        world.guard(nullptr, "tween completion \"" + op + "\"", [&] { o->send(op); });
    }

    // Keeps the tween at `i` in the packed run ending at `kept`, or gives its slot up.
    void settle(std::size_t i, std::size_t& kept)
    {
        const std::uint32_t handle = live[i].handle;
        if (live[i].state == State::Dead) {
            release(handle);
            return;
        }
        if (i != kept) {
            live[kept] = live[i];
            held[handle].at = static_cast<std::uint32_t>(kept);
        }
        ++kept;
    }

    void advance(float dt)
    {
        const std::size_t n = live.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (live[i].state != State::Dead) step(i, dt);  // `live` may grow meanwhile
            settle(i, kept);
        }
        // Requested by completion calls during the walk: they run from the next frame.
        for (std::size_t i = n; i < live.size(); ++i) settle(i, kept);
        live.resize(kept);
    }

    void step(std::size_t i, float dt)
    {
        Live& t = live[i];
        GameObject* o = world.object(t.object);
        if (!o || o->destroyed()) {
            kill(t.handle);
            return;
        }
        t.elapsed += dt;
        if (t.state == State::Delayed) {
            if (t.elapsed + kTimeSlack < t.delay) return;
            double over = std::max(0.0, t.elapsed - t.delay);
            const TweenRequest& r = held[t.handle].request;
            if (judge(t.object, r)) {
                kill(t.handle);
                return;
            }
            take_start(t, r, *o);
            t.state = State::Running;
            t.elapsed = over;
        }
        if (place(t, *o)) complete(t.handle);  // `t` may dangle after this
    }

    void request(GameObject& target, TweenRequest r)
    {
        if (target.destroyed()) return;
        if (!r.ease) r.ease = ease_out_expo;
        const bool delayed = r.delay > 0;
        if (!delayed && judge(target.id(), r)) return;
        const std::uint32_t handle = allocate();
        Live t;
        t.object = target.id();
        t.time = r.time;
        t.delay = r.delay;
        t.handle = handle;
        t.kind = r.kind;
        t.state = delayed ? State::Delayed : State::Running;
        t.loop = r.loop;
        t.ease = r.ease == ease_out_expo ? EaseKind::OutExpo
                 : r.ease == ease_linear ? EaseKind::Linear
                                         : EaseKind::Custom;
        t.local = r.local;
        t.scale_factor = scale_factor(target.id());
        if (!delayed) take_start(t, r, target);
        Held& h = held[handle];
        h.request = std::move(r);
        h.at = static_cast<std::uint32_t>(live.size());
        live.push_back(t);
        link(handle, target.id());
        ++count;
    }
};

// [SECTION] Tweens

Tweens::Tweens(World& world) : impl_(std::make_shared<Impl>(world)) {}

void Tweens::request(GameObject& target, TweenRequest request)
{
    impl_->request(target, std::move(request));
}

void Tweens::advance(float dt)
{
    impl_->advance(dt);
}

void Tweens::set_scale_factor(const GameObject& target, float factor)
{
    if (target.destroyed()) return;
    impl_->set_scale_factor(target.id(), factor);
}

bool Tweens::running(const GameObject& target, TweenKind kind) const
{
    return impl_->running_of(target.id(), kind) != kNone;
}

std::optional<Vec3> Tweens::heading(const GameObject& target, TweenKind kind) const
{
    std::uint32_t h = impl_->running_of(target.id(), kind);
    if (h == kNone) return std::nullopt;
    return impl_->held[h].request.to;
}

std::size_t Tweens::count(const GameObject& target) const
{
    std::size_t n = 0;
    const Chain* c = impl_->chain_of(target.id());
    for (std::uint32_t h = c ? c->head : kNone; h != kNone; h = impl_->held[h].next) ++n;
    return n;
}

std::size_t Tweens::total() const
{
    return impl_->count;
}

nlohmann::json Tweens::describe(const GameObject& target) const
{
    nlohmann::json out = nlohmann::json::array();
    const Chain* c = impl_->chain_of(target.id());
    for (std::uint32_t h = c ? c->head : kNone; h != kNone; h = impl_->held[h].next) {
        const Live& t = impl_->live_of(h);
        const TweenRequest& r = impl_->held[h].request;
        nlohmann::json j;
        j["kind"] = kind_name(r.kind);
        j["state"] = t.state == State::Delayed ? "delayed" : "running";
        j["to"] = r.to;
        if (r.kind == TweenKind::Move) {
            j["axes"] = axes_name(r.axes);
            j["local"] = r.local;
        }
        j["time"] = r.time;
        j["delay"] = r.delay;
        j["elapsed"] = t.elapsed;
        j["loop"] = r.loop == Loop::PingPong ? "ping_pong" : "none";
        if (r.loop == Loop::PingPong) j["leg"] = t.backward ? "back" : "out";
        j["ease"] = ease_name(r.ease);
        if (!r.on_complete.empty()) {
            j["on_complete"] = r.on_complete;
            GameObject* o = r.complete_target.get();
            j["complete_target"] = o ? nlohmann::json(o->path()) : nlohmann::json(nullptr);
        }
        out.push_back(std::move(j));
    }
    return out;
}

// [SECTION] Requests by kind

namespace {

void request_kind(GameObject& target, TweenRequest request, TweenKind kind)
{
    request.kind = kind;
    target.world().services().get<Tweens>().request(target, std::move(request));
}

}  // namespace

void tween_move(GameObject& target, TweenRequest request)
{
    request_kind(target, std::move(request), TweenKind::Move);
}

void tween_scale(GameObject& target, TweenRequest request)
{
    request_kind(target, std::move(request), TweenKind::Scale);
}

void tween_rotate(GameObject& target, TweenRequest request)
{
    request_kind(target, std::move(request), TweenKind::Rotate);
}

}  // namespace candy
