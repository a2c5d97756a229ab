// The tweens: moves, scales and turns over time, with the conflict rule between requests.
//
// [SECTION] Easing               the easing curves, pure functions of t in [0, 1]
// [SECTION] Storage              the live tweens packed in request order; the conflict rule,
//                                a frame's advance and the completions
// [SECTION] Tweens               the service's face, and what the dump says of an object
// [SECTION] Requests by kind     tween_move, tween_scale and tween_rotate

#include "platform/tween/tween.hpp"

#include "platform/runtime/math_json.hpp"
#include "platform/runtime/time.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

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

// Seven eighths of a cache line: a frame of ten thousand tweens reads each once, and the fewer
// bytes it walks, the nearer it runs to the arithmetic alone. What only starting, stopping and
// the dump need (the object's id, the delay, a scale factor other than 1) waits in `Held` and
// the object's `Chain`.
struct Live {
    ObjectTransform* at = nullptr;  // the object's transform, in the world's store
    std::uint32_t generation = 0;   // the object's: `at` is its while at->live is this
    std::uint32_t handle = kNone;
    double elapsed = 0;  // delayed: time waited; running: time into the current leg
    Vec3 from;           // the current leg's ends
    Vec3 to;
    float time = 0;
    TweenKind kind() const { return static_cast<TweenKind>(kind_); }
    State state = State::Running;
    EaseKind ease = EaseKind::OutExpo;
    std::uint8_t kind_ = 0;
    std::uint8_t flags = 0;  // kPingPong | kLocal | kBackward | kScaled | kRoot
    // kScaled: the object's scale factor (set_scale_factor) is not 1, so a scale is written
    // times it; without it the value goes as it is, which is the same (v * 1 is v).
    // kRoot: a move in world coordinates of an object that had no parent when `roots_at`
    // parent changes had been made; while none has been made since, the world position is the
    // object's own, written straight to its transform, as set_position would.
    static constexpr std::uint8_t kPingPong = 1, kLocal = 2, kBackward = 4, kScaled = 8, kRoot = 16;
    bool ping_pong() const { return flags & kPingPong; }
    bool local() const { return flags & kLocal; }
    bool backward() const { return flags & kBackward; }
    bool scaled() const { return flags & kScaled; }
    bool root() const { return flags & kRoot; }
    void set_root(bool on)
    {
        flags = static_cast<std::uint8_t>(on ? flags | kRoot : flags & ~kRoot);
    }
    void set_scaled(float factor)
    {
        flags = static_cast<std::uint8_t>(factor != 1.0f ? flags | kScaled : flags & ~kScaled);
    }
};
static_assert(sizeof(Live) == 56);

struct Held {
    TweenRequest request;
    ObjectId object;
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
    std::uint64_t roots_at = 0;  // the world's parent changes when the kRoot flags were set
    bool roots_fresh = true;     // none since: within a walk, until a completion call makes one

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
        // Room for every handle to come back, made now: a frame in which thousands of tweens
        // end gives theirs back without growing the list.
        if (free.capacity() < held.capacity()) free.reserve(held.capacity());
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
        unlink(handle, held[handle].object);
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
            if (t.state == State::Running && t.kind() == kind) return h;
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
            live[held[h].at].set_scaled(factor);
    }

    // Start values are read now, when the tween starts moving; `factor` is the object's scale
    // factor.
    static void take_start(Live& t, const TweenRequest& r, const GameObject& o, float factor)
    {
        t.flags &= static_cast<std::uint8_t>(~Live::kBackward);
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
                t.from = factor != 0.0f ? o.local_scale() * (1.0f / factor) : o.local_scale();
                t.to = r.to;
                break;
            }
            case TweenKind::Rotate:
                t.from = {0, 0, o.world_rotation_z()};
                t.to = {0, 0, r.to.z};
                break;
        }
    }

    // Writes the tween's value. A scale, or a move in local coordinates, goes straight to the
    // object's transform; the others need the object's parent.
    void put(const Live& t, ObjectTransform& at, Vec3 v) const
    {
        switch (t.kind()) {
            case TweenKind::Move:
                if (t.local() || (t.root() && roots_fresh))
                    at.position = v;
                else
                    world.object(held[t.handle].object)->set_position(v);
                break;
            case TweenKind::Scale:
                at.scale = t.scaled() ? v * scale_factor(held[t.handle].object) : v;
                break;
            case TweenKind::Rotate: {
                // The angle is a world orientation; x and y rotation stay as they are.
                GameObject& o = *world.object(held[t.handle].object);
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

    void put_eased(const Live& t, ObjectTransform& at) const
    {
        float f = t.time > 0 ? static_cast<float>(t.elapsed / t.time) : 1.0f;
        put(t, at, t.from + (t.to - t.from) * eased(t, f));
    }

    // Turns a swinging tween's legs until `elapsed` (time > 0) lies within the current one.
    // Each leg ends on its end exactly; what a frame overshoots runs on the next leg.
    static void swing(Live& t, double& elapsed, double time)
    {
        while (elapsed + kTimeSlack >= time) {
            elapsed = std::max(0.0, elapsed - time);
            std::swap(t.from, t.to);
            t.flags ^= Live::kBackward;
        }
    }

    // Moves a running tween to its `elapsed`; true when it has finished (landed).
    bool place(Live& t, ObjectTransform& at) const
    {
        const double time = t.time;
        if (t.ping_pong()) {
            if (time <= 0) {  // no time to travel: it sits on the target
                put(t, at, t.backward() ? t.from : t.to);
                return false;
            }
            swing(t, t.elapsed, time);
            put_eased(t, at);
            return false;
        }
        if (t.elapsed + kTimeSlack >= time) {
            put(t, at, t.to);
            return true;
        }
        put_eased(t, at);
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
        roots_fresh = roots_at == world.parent_changes();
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

    // Most tweens in a frame are a running scale with the default ease on its way, or swinging
    // back and forth (a pulse). Those are taken in runs: `prepare` advances each one's clock
    // and finds where it is along its leg, then the run's eases are worked out together, then
    // `finish` writes each scale. It is the arithmetic of `step` and `place` in the same order;
    // a run holds no game code (no completion call), so no tween sees another half done.

    // False leaves the tween as it was, for `step`: one of another kind, one written times a
    // scale factor, one that lands this frame, one whose object is gone.
    static bool prepare(Live& t, float dt, float& along)
    {
        if (t.state != State::Running || t.ease != EaseKind::OutExpo ||
            t.kind_ != static_cast<std::uint8_t>(TweenKind::Scale) || t.scaled())
            return false;
        const double time = t.time;
        if (t.at->live != t.generation || !(time > 0)) return false;
        double elapsed = t.elapsed + dt;
        if (t.ping_pong()) {
            swing(t, elapsed, time);
        } else if (elapsed + kTimeSlack >= time) {
            return false;
        }
        t.elapsed = elapsed;
        along = static_cast<float>(elapsed / time);
        return true;
    }

    static void finish(const Live& t, float e) { t.at->scale = t.from + (t.to - t.from) * e; }

    // After an object changed its parent: which world moves are of root objects, anew.
    void find_roots()
    {
        for (Live& t : live)
            if (t.state != State::Dead && t.kind() == TweenKind::Move && !t.local() &&
                t.at->live == t.generation)
                t.set_root(!world.object(held[t.handle].object)->parent());
        roots_at = world.parent_changes();
    }

    void advance(float dt)
    {
        if (roots_at != world.parent_changes()) find_roots();
        roots_fresh = true;
        constexpr std::size_t kRun = 64;
        float along[kRun];
        const std::size_t n = live.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n;) {
            std::size_t run = 0;
            while (i + run < n && run < kRun && prepare(live[i + run], dt, along[run])) ++run;
            for (std::size_t k = 0; k < run; ++k) along[k] = ease_out_expo(along[k]);
            for (std::size_t k = 0; k < run; ++k) finish(live[i + k], along[k]);
            // A run's tweens go on: where none has ended before them they stay where they are.
            if (kept == i)
                kept += run;
            else
                for (std::size_t k = 0; k < run; ++k) settle(i + k, kept);
            i += run;
            if (run == kRun || i == n) continue;
            // The one that ended the run. `live` may grow in `step` (a completion call's
            // requests).
            if (live[i].state != State::Dead) step(i, dt);
            settle(i, kept);
            ++i;
        }
        // Requested by completion calls during the walk: they run from the next frame.
        for (std::size_t i = n; i < live.size(); ++i) settle(i, kept);
        live.resize(kept);
    }

    void step(std::size_t i, float dt)
    {
        Live& t = live[i];
        ObjectTransform* at = t.at;
        if (at->live != t.generation) {  // the object is gone or destroyed
            kill(t.handle);
            return;
        }
        t.elapsed += dt;
        if (t.state == State::Delayed) {
            const TweenRequest& r = held[t.handle].request;
            if (t.elapsed + kTimeSlack < r.delay) return;
            double over = std::max(0.0, t.elapsed - r.delay);
            const ObjectId id = held[t.handle].object;
            if (judge(id, r)) {
                kill(t.handle);
                return;
            }
            take_start(t, r, *world.object(id), scale_factor(id));
            t.state = State::Running;
            t.elapsed = over;
        }
        if (place(t, *at)) complete(t.handle);  // `t` may dangle after this
    }

    void request(GameObject& target, TweenRequest r)
    {
        ObjectTransform* at = world.live_transform(target.id());
        if (!at) return;  // destroyed
        if (!r.ease) r.ease = ease_out_expo;
        const bool delayed = r.delay > 0;
        if (!delayed && judge(target.id(), r)) return;
        const std::uint32_t handle = allocate();
        Live t;
        t.at = at;
        t.generation = target.id().generation;
        t.time = r.time;
        t.handle = handle;
        t.kind_ = static_cast<std::uint8_t>(r.kind);
        t.state = delayed ? State::Delayed : State::Running;
        t.ease = r.ease == ease_out_expo ? EaseKind::OutExpo
                 : r.ease == ease_linear ? EaseKind::Linear
                                         : EaseKind::Custom;
        t.flags = static_cast<std::uint8_t>((r.loop == Loop::PingPong ? Live::kPingPong : 0) |
                                            (r.local ? Live::kLocal : 0));
        t.set_root(r.kind == TweenKind::Move && !r.local && !target.parent());
        const float factor = scale_factor(target.id());
        t.set_scaled(factor);
        if (!delayed) take_start(t, r, target, factor);
        Held& h = held[handle];
        h.request = std::move(r);
        h.object = target.id();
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
        if (r.loop == Loop::PingPong) j["leg"] = t.backward() ? "back" : "out";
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
