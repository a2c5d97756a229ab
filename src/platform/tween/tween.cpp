#include "platform/tween/tween.hpp"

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
// Tweens live in a pool whose slots never move, so an object's tweens can be chained through
// slot numbers. `order_` lists the live slots in request order: advancing walks it, and a
// completion call that requests new tweens only appends to it. Dead slots are reclaimed after
// the walk, so a steady frame allocates nothing.

namespace {

enum class State : std::uint8_t { Free, Delayed, Running, Dead };
constexpr std::int32_t kNone = -1;

struct Tween {
    TweenRequest request;
    ObjectId object;
    State state = State::Free;
    bool backward = false;  // ping-pong: on the leg back to the start
    double elapsed = 0;     // delayed: time waited; running: time into the current leg
    Vec3 from;              // the current leg's ends
    Vec3 to;
    std::int32_t next = kNone;  // the object's next tween
};

// The head of one object's chain of tweens, by the object's slot in the world.
struct Chain {
    std::uint32_t generation = 0;
    std::int32_t head = kNone;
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

nlohmann::json vec(Vec3 v)
{
    return {v.x, v.y, v.z};
}

}  // namespace

struct Tweens::Impl {
    explicit Impl(World& w) : world(w) {}

    World& world;
    std::vector<Tween> pool;
    std::vector<std::uint32_t> free;
    std::vector<std::uint32_t> order;
    std::vector<Chain> chains;
    std::size_t live = 0;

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

    std::uint32_t allocate()
    {
        if (!free.empty()) {
            std::uint32_t s = free.back();
            free.pop_back();
            return s;
        }
        pool.emplace_back();
        return static_cast<std::uint32_t>(pool.size() - 1);
    }

    void link(std::uint32_t slot)
    {
        Chain& c = chain_for(pool[slot].object);
        pool[slot].next = kNone;
        std::int32_t* at = &c.head;
        while (*at != kNone) at = &pool[*at].next;  // at the end: the chain keeps request order
        *at = static_cast<std::int32_t>(slot);
    }

    void unlink(std::uint32_t slot)
    {
        Tween& t = pool[slot];
        if (t.object.index < chains.size()) {
            Chain& c = chains[t.object.index];
            if (c.generation == t.object.generation) {
                for (std::int32_t* at = &c.head; *at != kNone; at = &pool[*at].next)
                    if (*at == static_cast<std::int32_t>(slot)) {
                        *at = t.next;
                        break;
                    }
            }
        }
        t.next = kNone;
    }

    // Ends a tween quietly; its slot is reclaimed after the next walk.
    void kill(std::uint32_t slot)
    {
        Tween& t = pool[slot];
        if (t.state == State::Dead || t.state == State::Free) return;
        unlink(slot);
        t.state = State::Dead;
        --live;
    }

    std::int32_t running_of(ObjectId id, TweenKind kind) const
    {
        const Chain* c = chain_of(id);
        for (std::int32_t s = c ? c->head : kNone; s != kNone; s = pool[s].next)
            if (pool[s].state == State::Running && pool[s].request.kind == kind) return s;
        return kNone;
    }

    // The conflict rule: true when `request` must be dropped; otherwise a running tween of
    // the same kind on the object has been stopped to make room for it.
    bool judge(ObjectId id, const TweenRequest& request)
    {
        std::int32_t s = running_of(id, request.kind);
        if (s == kNone) return false;
        if (identical(pool[s].request, request)) return true;
        kill(static_cast<std::uint32_t>(s));
        return false;
    }

    // Start values are read now, when the tween starts moving.
    void take_start(Tween& t, const GameObject& o)
    {
        const TweenRequest& r = t.request;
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
                float f = scale_factor(t.object);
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

    float scale_factor(ObjectId id) const
    {
        const Chain* c = chain_of(id);
        return c ? c->scale_factor : 1.0f;
    }

    void put(const Tween& t, GameObject& o, Vec3 v) const
    {
        switch (t.request.kind) {
            case TweenKind::Move:
                if (t.request.local)
                    o.set_local_position(v);
                else
                    o.set_position(v);
                break;
            case TweenKind::Scale:
                o.set_local_scale(v * scale_factor(t.object));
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

    void put_eased(const Tween& t, GameObject& o) const
    {
        float f = t.request.time > 0 ? static_cast<float>(t.elapsed / t.request.time) : 1.0f;
        put(t, o, t.from + (t.to - t.from) * t.request.ease(f));
    }

    // Moves a running tween to its `elapsed`; true when it has finished (landed).
    bool place(Tween& t, GameObject& o) const
    {
        const double time = t.request.time;
        if (t.request.loop == Loop::PingPong) {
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

    void complete(std::uint32_t slot)
    {
        // Out of the chain before the call: the call may ask for the same tween again,
        // which must then run rather than be dropped as identical to this finished one.
        ObjectRef target = pool[slot].request.complete_target;
        std::string op = std::move(pool[slot].request.on_complete);
        kill(slot);
        if (op.empty()) return;
        GameObject* o = target.get();
        if (!o || o->destroyed()) return;
        world.guard(nullptr, "tween completion \"" + op + "\"", [&] { o->send(op); });
    }

    void advance(float dt)
    {
        const std::size_t n = order.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t slot = order[i];
            Tween& t = pool[slot];
            if (t.state != State::Delayed && t.state != State::Running) continue;
            GameObject* o = world.object(t.object);
            if (!o || o->destroyed()) {
                kill(slot);
                continue;
            }
            t.elapsed += dt;
            if (t.state == State::Delayed) {
                if (t.elapsed + kTimeSlack < t.request.delay) continue;
                double over = std::max(0.0, t.elapsed - t.request.delay);
                if (judge(t.object, t.request)) {
                    kill(slot);
                    continue;
                }
                take_start(t, *o);
                t.state = State::Running;
                t.elapsed = over;
            }
            if (place(t, *o)) complete(slot);  // `t` may dangle after this
        }
        reclaim();
    }

    void reclaim()
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::uint32_t slot = order[i];
            Tween& t = pool[slot];
            if (t.state == State::Dead) {
                t.state = State::Free;
                t.request.complete_target = {};
                free.push_back(slot);
            } else {
                order[kept++] = slot;
            }
        }
        order.resize(kept);
    }

    void request(GameObject& target, TweenRequest r)
    {
        if (target.destroyed()) return;
        if (!r.ease) r.ease = ease_out_expo;
        const bool delayed = r.delay > 0;
        if (!delayed && judge(target.id(), r)) return;
        std::uint32_t slot = allocate();
        Tween& t = pool[slot];
        t.request = std::move(r);
        t.object = target.id();
        t.elapsed = 0;
        t.state = delayed ? State::Delayed : State::Running;
        if (!delayed) take_start(t, target);
        link(slot);
        order.push_back(slot);
        ++live;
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
    impl_->chain_for(target.id()).scale_factor = factor;
}

bool Tweens::running(const GameObject& target, TweenKind kind) const
{
    return impl_->running_of(target.id(), kind) != kNone;
}

std::size_t Tweens::count(const GameObject& target) const
{
    std::size_t n = 0;
    const Chain* c = impl_->chain_of(target.id());
    for (std::int32_t s = c ? c->head : kNone; s != kNone; s = impl_->pool[s].next) ++n;
    return n;
}

std::size_t Tweens::total() const
{
    return impl_->live;
}

nlohmann::json Tweens::describe(const GameObject& target) const
{
    nlohmann::json out = nlohmann::json::array();
    const Chain* c = impl_->chain_of(target.id());
    for (std::int32_t s = c ? c->head : kNone; s != kNone; s = impl_->pool[s].next) {
        const Tween& t = impl_->pool[s];
        const TweenRequest& r = t.request;
        nlohmann::json j;
        j["kind"] = kind_name(r.kind);
        j["state"] = t.state == State::Delayed ? "delayed" : "running";
        j["to"] = vec(r.to);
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
