// The world: its objects by slot, the components' lifecycle, the calls and the frame.
//
// [SECTION] References                         object and component refs, checked on use
// [SECTION] World: its making, services and log
// [SECTION] World: objects                     made, found by name, destroyed, kept, copied
// [SECTION] World: lifecycle                   components' creation, start and removal
// [SECTION] World: calls                       failures told, timed sequences, delayed calls, posts
// [SECTION] World: the frame

#include "platform/runtime/world.hpp"

#include "platform/runtime/time.hpp"
#include "platform/runtime/world_impl.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <utility>

namespace candy {

// [SECTION] References

ObjectRef::ObjectRef(GameObject* object)
{
    // The ref keeps the world and an id, not the address, so it may outlive the object: get()
    // looks the id up anew at each use. It does hold a plain pointer to the world, which has to
    // outlive it.
    if (object) {
        world_ = &object->world();
        id_ = object->id();
    }
}

GameObject* ObjectRef::get() const
{
    return world_ ? world_->object(id_) : nullptr;
}

ComponentRef::ComponentRef(Component* component)
{
    if (component) {
        world_ = &component->world();
        id_ = component->id();
    }
}

// A removed component stays in its slot until its removal is carried out, so finding it by id is
// not enough. The removed() test makes refs answer null from the moment of marking, while
// World::component() can still return it.
Component* ComponentRef::get() const
{
    if (!world_) return nullptr;
    Component* c = world_->component(id_);
    return c && !c->removed() ? c : nullptr;
}

void start_sequence(Component& owner, Sequence sequence)
{
    owner.world().start_sequence(owner, std::move(sequence));
}

// [SECTION] World: its making, services and log

World::Impl::Impl(World& w) : world(w)
{
    slots.reserve(256);
}

World::World() : impl_(std::make_unique<Impl>(*this)) {}

// The running list holds bare coroutine handles that free nothing by themselves. They are
// destroyed here, while impl_ is still whole, because destroying a suspended coroutine runs the
// destructors of its locals.
World::~World()
{
    for (auto& s : impl_->sequences)
        if (s.handle) s.handle.destroy();
    impl_->sequences.clear();
}

Services& World::services()
{
    return impl_->services;
}
const Services& World::services() const
{
    return impl_->services;
}
void World::set_registry(const ComponentRegistry* registry)
{
    // Only the pointer is kept, so the registry has to live as long as the world uses it. The same
    // goes for set_assets().
    impl_->registry = registry;
}
const ComponentRegistry* World::registry() const
{
    return impl_->registry;
}
void World::set_assets(const AssetSource* assets)
{
    impl_->assets = assets;
}
void World::set_log_sink(std::function<void(std::string_view)> sink)
{
    impl_->log_sink = std::move(sink);
}

void World::log(std::string_view line) const
{
    if (impl_->log_sink)
        impl_->log_sink(line);
    else
        std::cerr << line << '\n';
}

// The whole line is the key, so two messages that differ in one character are both printed. The
// set of printed lines is emptied when a scene is loaded, after which the same line can appear
// again.
void World::log_once(const std::string& line)
{
    if (impl_->reported.insert(line).second) log(line);
}

// [SECTION] World: objects

GameObject& World::create_object(std::string name, GameObject* parent)
{
    std::uint32_t index;
    // The slot freed last is reused first. Slots and transforms grow together in the other branch,
    // so one index serves both tables.
    if (!impl_->free_slots.empty()) {
        index = impl_->free_slots.back();
        impl_->free_slots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(impl_->slots.size());
        impl_->slots.emplace_back();
        impl_->transforms.add();
    }
    Impl::Slot& slot = impl_->slots[index];
    // The generation tells this object from earlier ones in the same slot: if slot 5 was freed at
    // generation 2, the next object there gets {5, 3}, and an id {5, 2} no longer matches.
    ObjectId id{index, slot.generation};
    ObjectTransform& transform = impl_->transforms[index];
    // A reused slot still holds the previous object's values, so they are reset before the new
    // object sees them. Afterwards live carries the generation, where 0 stands for a dead object.
    transform = {};
    transform.live = slot.generation;
    slot.object = std::make_unique<GameObject>(*this, id, transform, std::move(name));
    GameObject& o = *slot.object;
    if (parent) {
        o.parent_ = parent->id_;
        parent->children_.push_back(id);
    } else {
        impl_->roots.push_back(id);
    }
    // One counter serves the whole world, so a new object starts with a higher number than those
    // created before it, whatever its parent.
    o.sibling_order_ = impl_->next_sibling_order++;
    ++impl_->live_objects;
    impl_->index_add(o);
    return o;
}

// The first holder of a name sits in the entry itself and only further ones go into the vector.
// Three objects named "Cup" give first = the oldest and more = the other two, in the order they
// were added.
void World::Impl::index_add(GameObject& o)
{
    auto [it, made] = name_index.try_emplace(o.name_);
    if (made)
        it->second.first = o.id_;
    else
        it->second.more.push_back(o.id_);
}

// The entry is looked up by the object's present name, so this has to run before the name changes
// or the object is freed. When the first holder goes, the next oldest moves up, which keeps the
// order find() relies on; the last holder takes the entry with it.
void World::Impl::index_remove(GameObject& o)
{
    auto it = name_index.find(o.name_);
    if (it == name_index.end()) return;
    NamedObjects& n = it->second;
    if (n.first == o.id_) {
        if (n.more.empty()) {
            name_index.erase(it);
            return;
        }
        n.first = n.more.front();
        n.more.erase(n.more.begin());
    } else {
        n.more.erase(std::remove(n.more.begin(), n.more.end(), o.id_), n.more.end());
    }
}

GameObject* World::object(ObjectId id) const
{
    return impl_->object(id);
}

ObjectTransform* World::live_transform(ObjectId id)
{
    return impl_->transforms.live(id);
}

std::size_t World::object_count() const
{
    return impl_->live_objects;
}

// Several objects may share a name: the one indexed first wins among those active in the
// hierarchy, and inactive ones are passed over. find_any() searches in the same order but passes
// over only destroyed ones.
GameObject* World::find(std::string_view name) const
{
    auto it = impl_->name_index.find(name);
    if (it == impl_->name_index.end()) return nullptr;
    const Impl::NamedObjects& n = it->second;
    if (GameObject* o = object(n.first); o && o->active_in_hierarchy()) return o;
    for (ObjectId id : n.more)
        if (GameObject* o = object(id); o && o->active_in_hierarchy()) return o;
    return nullptr;
}

GameObject* World::find_any(std::string_view name) const
{
    auto it = impl_->name_index.find(name);
    if (it == impl_->name_index.end()) return nullptr;
    const Impl::NamedObjects& n = it->second;
    if (GameObject* o = object(n.first); o && !o->destroyed_) return o;
    for (ObjectId id : n.more)
        if (GameObject* o = object(id); o && !o->destroyed_) return o;
    return nullptr;
}

// Takes one name per step: "Kitchen/Shelf/Cup" finds the root "Kitchen", then its child "Shelf",
// then "Cup", where no slash is left and the loop ends. The first matching root is final; a second
// root of the same name is not tried if the rest of the path fails. Inactive roots count too.
GameObject* World::find_path(std::string_view path) const
{
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    GameObject* at = nullptr;
    for (ObjectId id : impl_->roots)
        if (GameObject* o = object(id); o && !o->destroyed_ && o->name_ == first) {
            at = o;
            break;
        }
    while (at && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        at = at->find_child(path.substr(0, slash));
    }
    return at;
}

std::vector<GameObject*> World::roots() const
{
    std::vector<GameObject*> out;
    for (ObjectId id : impl_->roots)
        if (GameObject* o = object(id)) out.push_back(o);
    return out;
}

// Visits a parent before its children, in list order. The loops run directly over the root and
// child lists, so fn must not create or free objects in a list being walked, such as new roots or
// siblings of the object it was given.
void World::for_each_object(const std::function<void(GameObject&)>& fn) const
{
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        fn(o);
        for (ObjectId id : o.children_)
            if (GameObject* c = object(id)) walk(*c);
    };
    for (ObjectId id : impl_->roots)
        if (GameObject* r = object(id)) walk(*r);
}

// Only marks the object and queues its id; frame_end() or a scene load frees it through
// destroy_now(), so pointers to it stay valid until then. A second call does nothing, which keeps
// the id from being queued twice.
void World::destroy(GameObject& o)
{
    if (o.destroyed_) return;
    // Asked before the mark is set, so that it tells the state the object had until now and
    // on_disable still reaches components that were enabled.
    bool was_active = o.active_in_hierarchy();
    o.destroyed_ = true;
    o.transform_->live = 0;
    // A destroyed object drops out of finds at once; its components still finish this frame.
    if (was_active) impl_->deactivate(o);
    impl_->doomed_objects.push_back(o.id_);
}

void World::keep_across_loads(GameObject& o)
{
    GameObject* root = &o;
    while (root->parent()) root = root->parent();
    // The flag goes on the topmost ancestor because scene loading tests only roots: keeping a
    // nested object keeps the whole tree it belongs to.
    root->persistent_ = true;
}

// Copies the objects without their components, which instantiate() adds afterwards. The persistent
// mark is not carried over, so a copy of a kept object goes with the next scene load.
GameObject& World::Impl::clone_tree(const GameObject& src, GameObject* parent)
{
    GameObject& copy = world.create_object(src.name_, parent);
    copy.tag_ = src.tag_;
    copy.active_ = src.active_;
    copy.transform_->position = src.transform_->position;
    copy.transform_->rotation = src.transform_->rotation;
    copy.transform_->scale = src.transform_->scale;
    for (ObjectId id : src.children_)
        if (GameObject* c = object(id)) clone_tree(*c, &copy);
    return copy;
}

GameObject& World::instantiate(const GameObject& original, Vec3 world_position)
{
    // Build the whole copy first, then add the components, so creation calls see a complete
    // tree, as they do for a loaded scene.
    GameObject& copy = impl_->clone_tree(original, nullptr);
    copy.set_position(world_position);
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    std::function<void(const GameObject&, GameObject&)> pair_up = [&](const GameObject& a,
                                                                      GameObject& b) {
        // Children can be matched by position because clone_tree() created the copies in the order
        // of the originals, each appended to its parent's list.
        pairs.emplace_back(&a, &b);
        for (std::size_t i = 0; i < a.children_.size(); ++i)
            pair_up(*object(a.children_[i]), *object(b.children_[i]));
    };
    pair_up(original, copy);
    std::vector<Component*> created;
    for (auto [a, b] : pairs)
        for (auto& c : a->components_) {
            // Components already marked as removed, and types that offer no clone function, are
            // left out of the copy.
            if (c->removed_ || !c->type_->clone) continue;
            auto dup = c->type_->clone(*c);
            dup->object_ = b;
            dup->type_ = c->type_;
            created.push_back(dup.get());
            b->components_.push_back(std::move(dup));
            impl_->register_component(*created.back());
        }
    // Calls come only after each copied component is registered, so one on_create can find the
    // others. Components under an inactive object get theirs from activate() later.
    for (Component* c : created)
        if (c->object_->active_in_hierarchy()) impl_->create_calls(*c);
    return copy;
}

// [SECTION] World: lifecycle

void World::Impl::register_component(Component& c)
{
    std::uint32_t index;
    if (!free_component_slots.empty()) {
        index = free_component_slots.back();
        free_component_slots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(component_slots.size());
        component_slots.emplace_back();
    }
    ComponentSlot& slot = component_slots[index];
    slot.component = &c;
    c.id_ = {index, slot.generation};
    // New components go to the end, which makes this the order in which frame_updates() calls
    // them.
    component_order.push_back(&c);
    by_type[c.type_].push_back(&c);
}

// This is the live list, not a copy: creating or destroying a component of the type while looping
// over it can invalidate the loop. A type without components gets a shared empty list.
const std::vector<Component*>& World::components_of(const TypeInfo& type) const
{
    static const std::vector<Component*> none;
    auto it = impl_->by_type.find(&type);
    return it == impl_->by_type.end() ? none : it->second;
}

// May contain null entries, left by destroyed components until frame_end() compacts the list;
// callers have to skip them.
const std::vector<Component*>& World::creation_order() const
{
    return impl_->component_order;
}

Component* World::component(ComponentId id) const
{
    return impl_->component(id);
}

// Brings a component as far as its state allows and can be called again at each activation.
// on_create runs once, on_enable once per enabling, and both flags are set before the call so that
// a nested activation does not repeat it.
void World::Impl::create_calls(Component& c)
{
    if (c.removed_) return;
    if (!c.created_) {
        c.created_ = true;
        world.guard(&c, "on_create", [&] { c.on_create(); });
    }
    // Tested afresh after on_create, which may have disabled or removed the component or
    // deactivated its object.
    if (c.enabled_ && !c.enable_called_ && !c.removed_ && c.object_->active_in_hierarchy()) {
        c.enable_called_ = true;
        world.guard(&c, "on_enable", [&] { c.on_enable(); });
    }
    // A component activated twice before its start is queued twice. frame_starts() drops the
    // second entry because started_ is set by then.
    if (!c.started_) pending_start.push_back(c.id_);
}

void World::Impl::activate(GameObject& o)
{
    if (!o.active_ || o.destroyed_) return;
    // Index loops: creation calls may add components or children.
    for (std::size_t i = 0; i < o.components_.size(); ++i) create_calls(*o.components_[i]);
    for (std::size_t i = 0; i < o.children_.size(); ++i)
        if (GameObject* c = object(o.children_[i])) activate(*c);
}

// enable_called_ pairs the calls: only a component that had on_enable gets on_disable, and just
// once. Children that are inactive in their own right are skipped with their subtrees.
void World::Impl::deactivate(GameObject& o)
{
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.enable_called_) {
            c.enable_called_ = false;
            world.guard(&c, "on_disable", [&] { c.on_disable(); });
        }
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i)
        if (GameObject* c = object(o.children_[i]); c && c->active_) deactivate(*c);
}

// Ends with the component being freed, so the caller's reference is dead afterwards. The id is
// copied early because later steps need it, and on_disable and on_destroy run first, while the
// component can still be found in the world.
void World::Impl::destroy_component_now(Component& c)
{
    if (c.enable_called_) {
        c.enable_called_ = false;
        world.guard(&c, "on_disable", [&] { c.on_disable(); });
    }
    if (c.created_) world.guard(&c, "on_destroy", [&] { c.on_destroy(); });
    const ComponentId id = c.id_;
    // Its sequences and delayed calls die with it.
    for (auto& s : sequences)
        if (s.owner == id && s.handle) {
            s.handle.destroy();
            // The record stays with an empty handle, so indexes held by a running
            // frame_sequences() remain right; that step erases empty records at its end.
            s.handle = {};
        }
    std::erase_if(delayed, [&](const Impl::DelayedCall& d) { return d.owner == id; });
    // Its slot serves the next component made; what still names this one finds nothing.
    ComponentSlot& slot = component_slots[id.index];
    slot.component = nullptr;
    // On overflow the generation skips 0, so a counter that wraps goes on with 1.
    if (++slot.generation == 0) slot.generation = 1;
    free_component_slots.push_back(id.index);
    if (auto list = by_type.find(c.type_); list != by_type.end()) {
        auto& v = list->second;
        if (auto at = std::find(v.begin(), v.end(), &c); at != v.end()) v.erase(at);
    }
    auto it = std::find(component_order.begin(), component_order.end(), &c);
    if (it != component_order.end()) {
        *it = nullptr;
        ++removed_in_order;
    }
    auto& list = c.object_->components_;
    auto pos = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (pos != list.end()) list.erase(pos);
}

// Frees a whole tree, children before their parent. The child loop runs backwards because each
// child erases itself from this list, which leaves the lower indexes untouched.
void World::Impl::destroy_now(GameObject& o)
{
    for (std::size_t i = o.children_.size(); i-- > 0;)
        if (GameObject* c = object(o.children_[i])) destroy_now(*c);
    // All are marked before the first on_destroy runs, so no callback reaches a sibling through a
    // ComponentRef that is about to be freed.
    for (auto& c : o.components_) c->removed_ = true;
    while (!o.components_.empty()) destroy_component_now(*o.components_.back());
    if (GameObject* p = o.parent()) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), o.id_), ch.end());
    } else {
        roots.erase(std::remove(roots.begin(), roots.end(), o.id_), roots.end());
    }
    // Must come before the slot is reset, since the index is searched by the object's name.
    index_remove(o);
    o.transform_->live = 0;
    Slot& slot = slots[o.id_.index];
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    free_slots.push_back(o.id_.index);
    --live_objects;
    // Comes last because the slot owns the object: o is gone after this.
    slot.object.reset();
}

// [SECTION] World: calls

void World::report_failure(const Component* who, std::string_view operation, const char* kind,
                           const char* what)
{
    std::string where = who ? who->object().path() + " " + who->type().name : "world";
    // Passing through log_once() means a component that fails the same way in each frame is
    // reported a single time.
    log_once(kind + where + "." + std::string(operation) + ": " + what);
}

// Turns the recorded duration into a moment: wait(0.5f) at game time 12.0 becomes until = 12.5.
// The armed flag keeps the clock from being added twice, and the frame number keeps the sequence
// from resuming in the frame it suspended in.
void World::Impl::arm(Sequence::promise_type& p)
{
    WaitState& w = p.wait;
    if (w.armed) return;
    w.armed = true;
    w.frame = frame;
    if (w.kind == WaitKind::GameTime) w.until += time;
    if (w.kind == WaitKind::RealTime) w.until += real_time;
}

// Runs the sequence to its next wait. True means it is suspended again and the caller keeps the
// handle; false means it finished or threw, and the caller has to destroy the handle, which this
// method never does.
bool World::Impl::resume(RunningSequence& s)
{
    auto& p = s.handle.promise();
    // Cleared before resuming, because the next co_await writes its wait into the same place. This
    // also resets armed, so arm() handles the new wait.
    p.wait = {};
    s.handle.resume();
    // An exception that leaves the coroutine body is stored in its promise and does not come out
    // of resume(). It is thrown again here only to sort it by type for the log.
    if (p.error) {
        Component* owner = component(s.owner);
        try {
            std::rethrow_exception(p.error);
        } catch (const SceneError& e) {
            std::string where = owner ? owner->object().path() + " " + owner->type().name : "?";
            world.log("scene error in " + where + " (sequence): " + e.what());
        } catch (const std::exception& e) {
            std::string where = owner ? owner->object().path() + " " + owner->type().name : "?";
            world.log("error in " + where + " (sequence): " + e.what());
        }
        return false;
    }
    if (s.handle.done()) return false;
    arm(p);
    return true;
}

void World::start_sequence(Component& owner, Sequence sequence)
{
    if (!sequence) return;
    // The component is already gone, so nothing could end the sequence later. Returning lets the
    // parameter's destructor free the coroutine before it has run a line.
    if (owner.removed_ && !impl_->component(owner.id_)) return;
    Impl::RunningSequence s{owner.id_, sequence.release(), impl_->frame};
    // It runs up to its first wait now; only then is it kept.
    if (impl_->resume(s)) {
        impl_->sequences.push_back(s);
    } else {
        s.handle.destroy();
    }
}

// The delay becomes an absolute moment: 0.5 at game time 2.0 is due at 2.5. The running number
// settles the order of calls due at the same moment.
void World::invoke(Component& owner, std::string op, float delay)
{
    impl_->delayed.push_back(
        {owner.id_, std::move(op), impl_->time + delay, impl_->delayed_order++});
}

std::size_t World::pending_invokes(const Component& owner) const
{
    return std::count_if(impl_->delayed.begin(), impl_->delayed.end(),
                         [&](const Impl::DelayedCall& d) { return d.owner == owner.id_; });
}

// Records with an empty handle have ended or are being resumed at this moment, so a sequence
// asking about its own component is not counted.
std::size_t World::running_sequences(const Component& owner) const
{
    return std::count_if(
        impl_->sequences.begin(), impl_->sequences.end(),
        [&](const Impl::RunningSequence& s) { return s.owner == owner.id_ && s.handle; });
}

// The lock lets other threads hand work to the main loop; it runs at the next frame_posted().
void World::post(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(impl_->posted_mutex);
    impl_->posted.push_back(std::move(fn));
}

// [SECTION] World: the frame

float World::delta_time() const
{
    return impl_->delta_time;
}
float World::time() const
{
    // The clock is summed in double and narrowed only here; time_exact() gives the unrounded
    // value.
    return static_cast<float>(impl_->time);
}
float World::real_time() const
{
    return static_cast<float>(impl_->real_time);
}
double World::time_exact() const
{
    return impl_->time;
}

std::uint64_t World::parent_changes() const
{
    return impl_->parent_changes;
}

std::uint64_t World::frame_count() const
{
    return impl_->frame;
}

void World::frame_begin(float dt, float real_dt)
{
    ++impl_->frame;
    impl_->delta_time = dt;
    impl_->time += dt;
    impl_->real_time += real_dt;
}

void World::frame_posted()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(impl_->posted_mutex);
        // The queue is swapped out under the lock and run without it. A function that posts again
        // therefore does not deadlock, and its new work waits for the next call.
        work.swap(impl_->posted);
    }
    for (auto& fn : work) guard(nullptr, "posted event", fn);
}

void World::frame_starts()
{
    // One walk: those that start (or are gone, or started already) leave the list, those still
    // waiting for their object to become active or enabled close up in their order. Starts may
    // add components whose starts also belong to this frame: the walk reaches them too.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < impl_->pending_start.size(); ++i) {
        const ComponentId id = impl_->pending_start[i];
        Component* c = impl_->component(id);
        if (!c || c->started_) continue;
        if (c->removed_ || !c->active_and_enabled()) {
            // kept never passes i, so writing here cannot overwrite an entry still to be read.
            impl_->pending_start[kept++] = id;
            continue;
        }
        c->started_ = true;
        guard(c, "on_start", [&] { c->on_start(); });
    }
    impl_->pending_start.resize(kept);
}

void World::frame_updates()
{
    // Components added during this step get their first update next frame.
    std::size_t n = impl_->component_order.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = impl_->component_order[i];
        if (!c || !c->type_->updates || !c->started_ || !c->enabled_ ||
            !c->object_->active_in_hierarchy())
            continue;
        guard(c, "on_update", [&] { c->on_update(); });
    }
}

void World::frame_sequences()
{
    // Sequences started during this step have run to their first wait already.
    std::size_t n = impl_->sequences.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!impl_->sequences[i].handle) continue;
        auto& w = impl_->sequences[i].handle.promise().wait;
        // Armed in this very frame, for instance by an on_start or on_update earlier in it. Even
        // wait(0) thus takes until the next frame.
        if (w.frame >= impl_->frame) continue;
        bool over = false;
        switch (w.kind) {
            // A sequence suspended by an awaitable that recorded no wait is treated like
            // next_frame().
            case WaitKind::None:
            case WaitKind::Frame:
                over = true;
                break;
            case WaitKind::GameTime:
                // A wait until 12.5 is over at 12.4999995, since adding the slack of 0.000001
                // passes the mark; at 12.49 it goes on.
                over = impl_->time + kTimeSlack >= w.until;
                break;
            case WaitKind::RealTime:
                over = impl_->real_time + kTimeSlack >= w.until;
                break;
            case WaitKind::Until: {
                Component* owner = impl_->component(impl_->sequences[i].owner);
                guard(owner, "wait condition", [&] { over = w.condition && w.condition(); });
                break;
            }
        }
        if (!over) continue;
        Impl::RunningSequence s = impl_->sequences[i];
        // The record gives up its handle while the sequence runs, so the local copy is the only
        // owner and nothing else can destroy a coroutine in the middle of its step.
        impl_->sequences[i].handle = {};
        if (impl_->resume(s))
            impl_->sequences[i].handle = s.handle;  // vector may have grown: index again
        else if (s.handle)
            s.handle.destroy();
    }
    std::erase_if(impl_->sequences, [](const Impl::RunningSequence& s) { return !s.handle; });

    // Delayed calls that are due, earliest first; two due in the same frame both run.
    std::vector<Impl::DelayedCall> due;
    for (auto it = impl_->delayed.begin(); it != impl_->delayed.end();) {
        if (impl_->time + kTimeSlack >= it->due) {
            due.push_back(std::move(*it));
            it = impl_->delayed.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Impl::DelayedCall& a, const Impl::DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& d : due) {
        Component* c = impl_->component(d.owner);
        // An earlier call in this loop may have removed the component, so each owner is looked up
        // again just before its call.
        if (!c || c->removed_) continue;
        const Operation* op = c->type().operation(d.op);
        if (!op || op->arity != 0) {
            log("delayed call \"" + d.op + "\" on \"" + c->object().path() +
                "\": " + c->type().name + " has no such operation without argument");
            continue;
        }
        guard(c, d.op, [&] { op->call(*c, 0); });
    }
}

bool World::frame_end_has_work() const
{
    return !impl_->doomed_components.empty() || !impl_->doomed_objects.empty() ||
           impl_->pending_scene.has_value();
}

void World::on_scene_loaded(std::function<void(const std::string&)> fn)
{
    impl_->scene_loaded_hooks.push_back(std::move(fn));
}

void World::frame_end()
{
    // Removals first: they may be the last calls of a scene about to go.
    while (!impl_->doomed_components.empty() || !impl_->doomed_objects.empty()) {
        // Taking the list away first lets on_disable and on_destroy doom further components or
        // objects: they land in the emptied lists, and the outer loop repeats until both stay
        // empty.
        auto comps = std::move(impl_->doomed_components);
        impl_->doomed_components.clear();
        for (ComponentId id : comps)
            if (Component* c = impl_->component(id)) impl_->destroy_component_now(*c);
        auto objs = std::move(impl_->doomed_objects);
        impl_->doomed_objects.clear();
        for (ObjectId id : objs)
            if (GameObject* o = object(id)) impl_->destroy_now(*o);
    }
    // Both limits must be passed: with 120 entries, 70 nulls lead to compacting, but 60 of 100 do
    // not, as 60 is not above 64. No update loop is running here, so the indexes may shift.
    if (impl_->removed_in_order > impl_->component_order.size() / 2 &&
        impl_->removed_in_order > 64) {
        std::erase(impl_->component_order, nullptr);
        impl_->removed_in_order = 0;
    }
    if (!impl_->pending_scene) return;
    // Copied and cleared before loading, so a load_scene() made by a callback or hook during the
    // load is kept for a later frame_end().
    std::string name = *impl_->pending_scene;
    impl_->pending_scene.reset();
    std::shared_ptr<SceneDescription> scene;
    try {
        // Parsed before anything is destroyed, so a failure here leaves the present scene
        // untouched.
        scene = parse_scene(name);
    } catch (const InputError& e) {
        // A scene that cannot load leaves the player where they are.
        // A stage asks again in every frame while it waits: each failure is reported once.
        log_once(std::string("cannot load scene: ") + e.what());
        return;
    }
    impl_->reported.clear();
    for (GameObject* r : roots())
        if (!r->persistent_) destroy(*r);
    // destroy() has only marked the old roots. They are freed before build_scene() so that the new
    // scene's names do not share the index with theirs.
    for (ObjectId id : std::exchange(impl_->doomed_objects, {}))
        if (GameObject* o = object(id)) impl_->destroy_now(*o);
    for (ComponentId id : std::exchange(impl_->doomed_components, {}))
        if (Component* c = impl_->component(id)) impl_->destroy_component_now(*c);
    build_scene(*scene);
    impl_->scene_name = name;
    for (auto& hook : impl_->scene_loaded_hooks) hook(name);
}

// Only records the wish, which frame_end() carries out once the frame's calls are over. If it is
// called several times before then, the last name wins.
void World::load_scene(std::string name)
{
    impl_->pending_scene = std::move(name);
}

const std::string& World::scene_name() const
{
    return impl_->scene_name;
}

const std::optional<std::string>& World::pending_scene() const
{
    return impl_->pending_scene;
}

// Loads at once instead of at the end of the frame, so no caller may hold on to objects of the old
// scene. A parse error goes to the caller, with nothing changed yet, and a scene requested through
// load_scene() stays pending.
void World::load_scene_now(const std::string& name)
{
    auto scene = parse_scene(name);
    impl_->reported.clear();
    for (GameObject* r : roots())
        if (!r->persistent_) destroy(*r);
    for (ObjectId id : std::exchange(impl_->doomed_objects, {}))
        if (GameObject* o = object(id)) impl_->destroy_now(*o);
    build_scene(*scene);
    impl_->scene_name = name;
    for (auto& hook : impl_->scene_loaded_hooks) hook(name);
}

}  // namespace candy
