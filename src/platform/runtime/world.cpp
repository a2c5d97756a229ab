/*
 * Keeps a tree of named objects with components and drives their lifecycle, calls, sequences and
 * scene changes frame by frame. References hold ids and serials and look them up again on each
 * get, so a holder can notice that its target is gone. Removal has two stages: remove and destroy
 * mark and queue, and the teardown follows in frame_end or during a scene load. frame_begin has to
 * run before the other frame steps, because waits and due times are compared with the clocks it
 * advances; frame_starts has to precede frame_updates for a new component to be updated in the
 * same frame.
 */
#include "platform/runtime/world.hpp"

#include "platform/runtime/time.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <iostream>

namespace candy {

// [SECTION] References

ObjectRef::ObjectRef(GameObject* object)
{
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
        serial_ = component->serial();
    }
}

// A component marked by GameObject::remove counts as gone at once here, although it stays
// registered until its teardown.
Component* ComponentRef::get() const
{
    if (!world_) return nullptr;
    Component* c = world_->component(serial_);
    return c && !c->removed() ? c : nullptr;
}

// [SECTION] Type information

const FieldInfo* TypeInfo::field(std::string_view n) const
{
    // Linear search; the result points into `fields`, so it is valid only while that container is
    // unchanged.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const Operation* TypeInfo::operation(std::string_view n) const
{
    auto it = operations.find(n);
    return it == operations.end() ? nullptr : &it->second;
}

const TypeInfo* ComponentRegistry::find(std::string_view name) const
{
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const
{
    std::vector<std::string> out;
    for (const auto& [name, info] : types_) out.push_back(name);
    return out;
}

// [SECTION] Component

World& Component::world() const
{
    return object_->world();
}

void Component::set_enabled(bool on)
{
    if (enabled_ == on) return;
    enabled_ = on;
    // Before on_create has run only the flag is stored; create_calls reads it later and makes the
    // on_enable call then.
    if (!object_ || !created_) return;
    if (!object_->active_in_hierarchy()) return;
    World& w = world();
    if (on && !enable_called_) {
        // enable_called_ pairs the two calls: on_disable runs only after an on_enable. It is set
        // before the call, so a nested set_enabled or activation cannot enter on_enable a second
        // time.
        enable_called_ = true;
        w.guard(this, "on_enable", [&] { on_enable(); });
        // create_calls may have queued this serial already. A double entry does no harm, since
        // frame_starts drops entries whose component has started.
        if (!started_) w.pending_start_.push_back(serial_);
    } else if (!on && enable_called_) {
        enable_called_ = false;
        w.guard(this, "on_disable", [&] { on_disable(); });
    }
}

bool Component::active_and_enabled() const
{
    return enabled_ && !removed_ && object_ && object_->active_in_hierarchy();
}

nlohmann::json Component::dump_state() const
{
    nlohmann::json j = nlohmann::json::object();
    for (const auto& f : type_->fields) j[f.name] = f.write(*this);
    // Written only when disabled, so a state without "enabled" means the component is on.
    if (!enabled_) j["enabled"] = false;
    return j;
}

// For objects that must exist: a missing or inactive one raises SceneError. Use find_or_null where
// absence is a normal case.
GameObject& Component::find(std::string_view name) const
{
    if (GameObject* o = world().find(name)) return *o;
    throw SceneError("object \"" + std::string(name) + "\" not found");
}

GameObject* Component::find_or_null(std::string_view name) const
{
    return world().find(name);
}

void Component::start(Sequence sequence)
{
    world().start_sequence(*this, std::move(sequence));
}

void Component::invoke(std::string op, float delay)
{
    world().invoke(*this, std::move(op), delay);
}

void Component::log(std::string_view line) const
{
    world().log(line);
}

float Component::delta_time() const
{
    return world().delta_time();
}
float Component::time() const
{
    return world().time();
}
float Component::real_time() const
{
    return world().real_time();
}

// [SECTION] GameObject

GameObject::GameObject(World& world, ObjectId id, ObjectTransform& transform, std::string name)
    : world_(&world), transform_(&transform), id_(id), name_(std::move(name))
{
}

std::string GameObject::path() const
{
    std::string p = name_;
    // Walks upwards and prepends, so a "handle" under "door" under the root "room" gives
    // "room/door/handle".
    for (GameObject* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
    return p;
}

// One inactive or destroyed ancestor is enough to make the whole subtree inactive, whatever the
// flags below it say.
bool GameObject::active_in_hierarchy() const
{
    for (const GameObject* o = this; o; o = o->parent())
        if (!o->active_ || o->destroyed_) return false;
    return true;
}

void GameObject::set_active(bool active)
{
    if (active_ == active) return;
    // The effective state is taken before and after the flag changes. Under an inactive parent
    // both are false, so only the flag changes and no component is called; the parent's later
    // activation picks it up.
    bool was = active_in_hierarchy();
    active_ = active;
    bool now = active_in_hierarchy();
    if (!was && now) world_->activate(*this);
    if (was && !now) world_->deactivate(*this);
}

GameObject* GameObject::parent() const
{
    // Generation 0 in parent_ stands for "no parent", so a root skips the lookup.
    return parent_.generation ? world_->object(parent_) : nullptr;
}

// Moves the id between the child lists, with roots_ serving as the list of objects without parent.
// The local transform is kept, so the world position changes if the parents' matrices differ. `p`
// must not be this object or one of its descendants, or the walks up through parent() would never
// end.
void GameObject::set_parent(GameObject* p)
{
    GameObject* old = parent();
    if (old == p) return;
    if (old) {
        auto& c = old->children_;
        c.erase(std::remove(c.begin(), c.end(), id_), c.end());
    } else {
        auto& r = world_->roots_;
        r.erase(std::remove(r.begin(), r.end(), id_), r.end());
    }
    if (p) {
        parent_ = p->id_;
        p->children_.push_back(id_);
    } else {
        parent_ = {};
        world_->roots_.push_back(id_);
    }
    // The counter only grows, so a moved object sorts after the siblings it joins, matching its
    // place at the end of the list.
    sibling_order_ = world_->next_sibling_order_++;
}

GameObject& GameObject::child(std::size_t index) const
{
    if (index >= children_.size())
        throw SceneError("object \"" + name_ + "\" has no child " + std::to_string(index));
    return *world_->object(children_[index]);
}

GameObject* GameObject::find_child(std::string_view name) const
{
    // Direct children only, in list order; inactive ones are found too.
    for (ObjectId id : children_)
        if (GameObject* c = world_->object(id); c && c->name_ == name) return c;
    return nullptr;
}

Affine GameObject::world_matrix() const
{
    Affine m = local_matrix();
    // Each ancestor is multiplied on the left, so a point goes through the local matrix first and
    // the root's matrix last.
    for (const GameObject* p = parent(); p; p = p->parent()) m = p->local_matrix() * m;
    return m;
}

Vec3 GameObject::position() const
{
    if (!parent_.generation) return transform_->position;
    return world_matrix().t;
}

void GameObject::set_position(Vec3 p)
{
    GameObject* par = parent();
    // What is stored is local to the parent, so the world point goes back through the parent's
    // inverse matrix. With a parent that is only shifted by (2, 0, 0), a world position of (5, 0,
    // 0) is stored as (3, 0, 0).
    transform_->position = par ? par->world_matrix().inverse().apply(p) : p;
}

float GameObject::world_rotation_z() const
{
    float z = 0;
    // Adds the z angles alone, so 30 on the parent and 15 here give 45. Rotation about x or y and
    // mirrored scales are not taken into account.
    for (const GameObject* o = this; o; o = o->parent()) z += o->transform_->rotation.z;
    return z;
}

Vec3 GameObject::world_scale() const
{
    Vec3 s = transform_->scale;
    // A per-axis product that ignores rotation between the levels; the full transform is in
    // world_matrix.
    for (const GameObject* p = parent(); p; p = p->parent()) s = s * p->transform_->scale;
    return s;
}

Component& GameObject::add(const TypeInfo& type)
{
    auto c = type.create();
    Component& ref = *c;
    adopt(std::move(c), &type);
    return ref;
}

// Takes ownership and registers the component before any of its calls run, so on_create can
// already use its object, world and serial. On an inactive object the creation calls wait until
// activate reaches it.
void GameObject::adopt(std::unique_ptr<Component> c, const TypeInfo* type)
{
    c->object_ = this;
    c->type_ = type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->register_component(ref);
    if (active_in_hierarchy()) world_->create_calls(ref);
}

void GameObject::remove(Component& component)
{
    if (component.removed_) return;
    assert(&component.object() == this && "removing a component from another object");
    // Only marked and queued here, so a component may remove itself from inside one of its own
    // calls without being freed under it.
    component.removed_ = true;
    world_->doomed_components_.push_back(component.serial_);
}

void GameObject::send(std::string_view op)
{
    send_impl(op, std::nullopt);
}
void GameObject::send(std::string_view op, int argument)
{
    send_impl(op, argument);
}

bool GameObject::answers(std::string_view op, int arity) const
{
    for (auto& c : components_) {
        const Operation* o = c->type_->operation(op);
        if (o && o->arity == arity) return true;
    }
    return false;
}

// Calls the operation on every component that has it with the matching arity, not just the first.
// An operation found only with the other arity is kept for the message: sending "open" without a
// value to one that takes an int logs that it needs an int argument.
void GameObject::send_impl(std::string_view op, std::optional<int> argument)
{
    int arity = argument ? 1 : 0;
    bool answered = false;
    std::string wrong_arity;
    // Index loop: an operation may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // The raw pointer stays good if the vector grows during the call, because growth moves the
        // unique_ptrs and not the components.
        Component* c = components_[i].get();
        if (c->removed_) continue;
        const Operation* o = c->type_->operation(op);
        if (!o) continue;
        if (o->arity != arity) {
            wrong_arity = c->type_->name;
            continue;
        }
        answered = true;
        world_->guard(c, op, [&] { o->call(*c, argument.value_or(0)); });
    }
    if (answered) return;
    if (!wrong_arity.empty())
        world_->log("call \"" + std::string(op) + "\" on \"" + path() + "\": " + wrong_arity + "." +
                    std::string(op) + (arity ? " takes no argument" : " needs an int argument"));
    else
        world_->log("call \"" + std::string(op) + "\" on \"" + path() +
                    "\": no component answers it");
}

// [SECTION] World: objects

World::World()
{
    slots_.reserve(256);
}

// sequences_ holds bare handles taken out of their Sequence by release(), so nothing else destroys
// these coroutine frames.
World::~World()
{
    for (auto& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
}

void World::log(std::string_view line) const
{
    if (log_sink_)
        log_sink_(line);
    else
        std::cerr << line << '\n';
}

void World::log_once(const std::string& line)
{
    // reported_ is emptied when a scene is loaded, so the same line can appear again in the next
    // scene.
    if (reported_.insert(line).second) log(line);
}

GameObject& World::create_object(std::string name, GameObject* parent)
{
    std::uint32_t index;
    // A freed slot is used again before the tables grow. slots_ and transforms_ grow together, so
    // one index serves both.
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        transforms_.add();
    }
    Slot& slot = slots_[index];
    ObjectId id{index, slot.generation};
    // The object keeps a pointer to this entry for its whole life, so entries of transforms_ must
    // stay where they are when more are added.
    ObjectTransform& transform = transforms_[index];
    // A reused entry still has the values of the object that was there before.
    transform = {};
    transform.live = slot.generation;
    slot.object = std::make_unique<GameObject>(*this, id, transform, std::move(name));
    GameObject& o = *slot.object;
    if (parent) {
        o.parent_ = parent->id_;
        parent->children_.push_back(id);
    } else {
        roots_.push_back(id);
    }
    o.sibling_order_ = next_sibling_order_++;
    ++live_objects_;
    index_add(o);
    return o;
}

void World::index_add(GameObject& o)
{
    // Most lookups need a single object, so the first of a name is stored directly and further
    // ones go to `more` in order of creation.
    auto [it, made] = name_index_.try_emplace(o.name_);
    if (made)
        it->second.first = o.id_;
    else
        it->second.more.push_back(o.id_);
}

void World::index_remove(GameObject& o)
{
    auto it = name_index_.find(o.name_);
    if (it == name_index_.end()) return;
    NamedObjects& n = it->second;
    if (n.first == o.id_) {
        if (n.more.empty()) {
            name_index_.erase(it);
            return;
        }
        // The oldest of the others moves up, which keeps lookups in creation order. With first A
        // and more {B, C}, removing A leaves first B and more {C}.
        n.first = n.more.front();
        n.more.erase(n.more.begin());
    } else {
        n.more.erase(std::remove(n.more.begin(), n.more.end(), o.id_), n.more.end());
    }
}

// Returns the earliest-created object of that name that is active in the hierarchy; inactive
// namesakes are passed over, not returned as a fallback.
GameObject* World::find(std::string_view name) const
{
    auto it = name_index_.find(name);
    if (it == name_index_.end()) return nullptr;
    const NamedObjects& n = it->second;
    if (GameObject* o = object(n.first); o && o->active_in_hierarchy()) return o;
    for (ObjectId id : n.more)
        if (GameObject* o = object(id); o && o->active_in_hierarchy()) return o;
    return nullptr;
}

// Unlike find, this also returns inactive objects; only those marked as destroyed are passed over.
GameObject* World::find_any(std::string_view name) const
{
    auto it = name_index_.find(name);
    if (it == name_index_.end()) return nullptr;
    const NamedObjects& n = it->second;
    if (GameObject* o = object(n.first); o && !o->destroyed_) return o;
    for (ObjectId id : n.more)
        if (GameObject* o = object(id); o && !o->destroyed_) return o;
    return nullptr;
}

// The first part must name a root, and each further part a direct child of the one before. For
// "room/door" the slash is at 4, "room" is matched among the roots, then "door" is looked up below
// it and the loop ends. Only the first root with a matching name is tried.
GameObject* World::find_path(std::string_view path) const
{
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    GameObject* at = nullptr;
    for (ObjectId id : roots_)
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
    for (ObjectId id : roots_)
        if (GameObject* o = object(id)) out.push_back(o);
    return out;
}

// Visits parents before their children, inactive objects included. The lists are walked by
// iterator, so `fn` must not create, move or tear down objects in a list that is being walked,
// roots_ among them.
void World::for_each_object(const std::function<void(GameObject&)>& fn) const
{
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        fn(o);
        for (ObjectId id : o.children_)
            if (GameObject* c = object(id)) walk(*c);
    };
    for (ObjectId id : roots_)
        if (GameObject* r = object(id)) walk(*r);
}

void World::destroy(GameObject& o)
{
    if (o.destroyed_) return;
    // Has to be read before destroyed_ is set, since that flag alone makes active_in_hierarchy
    // false and on_disable would be skipped.
    bool was_active = o.active_in_hierarchy();
    o.destroyed_ = true;
    o.transform_->live = 0;
    // A destroyed object drops out of finds at once; its components still finish this frame.
    if (was_active) deactivate(o);
    doomed_objects_.push_back(o.id_);
}

void World::keep_across_loads(GameObject& o)
{
    // The mark goes on the root because a scene load checks only roots; the whole tree around `o`
    // is kept with it.
    GameObject* root = &o;
    while (root->parent()) root = root->parent();
    root->persistent_ = true;
}

// Copies names, tags, flags and local transforms but no components. The active flag can be written
// directly because there is nothing yet to call.
GameObject& World::clone_tree(const GameObject& src, GameObject* parent)
{
    GameObject& copy = create_object(src.name_, parent);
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
    GameObject& copy = clone_tree(original, nullptr);
    copy.set_position(world_position);
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    // Matches original and copy by child index, which works because clone_tree adds the children
    // in the same order.
    std::function<void(const GameObject&, GameObject&)> pair_up = [&](const GameObject& a,
                                                                      GameObject& b) {
        pairs.emplace_back(&a, &b);
        for (std::size_t i = 0; i < a.children_.size(); ++i)
            pair_up(*object(a.children_[i]), *object(b.children_[i]));
    };
    pair_up(original, copy);
    std::vector<Component*> created;
    for (auto [a, b] : pairs)
        for (auto& c : a->components_) {
            // Types without a clone function are left out of the copy.
            if (c->removed_ || !c->type_->clone) continue;
            auto dup = c->type_->clone(*c);
            dup->object_ = b;
            dup->type_ = c->type_;
            created.push_back(dup.get());
            b->components_.push_back(std::move(dup));
            register_component(*created.back());
        }
    // A second pass, so that each on_create finds all the copied components in place. Activity is
    // tested per component because an earlier call may have switched a part of the copy off.
    for (Component* c : created)
        if (c->object_->active_in_hierarchy()) create_calls(*c);
    return copy;
}

// [SECTION] World: lifecycle

void World::register_component(Component& c)
{
    // Serials count up and are not tied to an address, so a stored serial cannot come to mean a
    // different component the way a reused pointer could.
    c.serial_ = next_serial_++;
    components_[c.serial_] = &c;
    component_order_.push_back(&c);
    by_type_[c.type_].push_back(&c);
}

const std::vector<Component*>& World::components_of(const TypeInfo& type) const
{
    // Lets the method return a reference for a type that has no components. The returned list is
    // the live one and changes as components are registered or destroyed.
    static const std::vector<Component*> none;
    auto it = by_type_.find(&type);
    return it == by_type_.end() ? none : it->second;
}

Component* World::component(std::uint64_t serial) const
{
    auto it = components_.find(serial);
    return it == components_.end() ? nullptr : it->second;
}

// Reached when a component is added and again on every activation of its object. created_ limits
// on_create to one call, while on_enable follows each activation if the component is enabled.
void World::create_calls(Component& c)
{
    if (c.removed_) return;
    if (!c.created_) {
        c.created_ = true;
        guard(&c, "on_create", [&] { c.on_create(); });
    }
    // on_create may have disabled or removed the component or switched its object off, so the
    // whole condition is tested after it.
    if (c.enabled_ && !c.enable_called_ && !c.removed_ && c.object_->active_in_hierarchy()) {
        c.enable_called_ = true;
        guard(&c, "on_enable", [&] { c.on_enable(); });
    }
    // Also queued when disabled; frame_starts keeps the entry until the component is active and
    // enabled.
    if (!c.started_) pending_start_.push_back(c.serial_);
}

void World::activate(GameObject& o)
{
    if (!o.active_ || o.destroyed_) return;
    // Index loops: creation calls may add components or children.
    for (std::size_t i = 0; i < o.components_.size(); ++i) create_calls(*o.components_[i]);
    for (std::size_t i = 0; i < o.children_.size(); ++i)
        if (GameObject* c = object(o.children_[i])) activate(*c);
}

// Only subtrees whose own flag is set are entered, as the others were already inactive. on_disable
// depends on enable_called_, so a component that never got on_enable gets no on_disable.
void World::deactivate(GameObject& o)
{
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.enable_called_) {
            c.enable_called_ = false;
            guard(&c, "on_disable", [&] { c.on_disable(); });
        }
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i)
        if (GameObject* c = object(o.children_[i]); c && c->active_) deactivate(*c);
}

// The last calls come first, while the component is still registered and attached; then the tables
// forget it; freeing it comes last. `c` is dangling once this returns.
void World::destroy_component_now(Component& c)
{
    if (c.enable_called_) {
        c.enable_called_ = false;
        guard(&c, "on_disable", [&] { c.on_disable(); });
    }
    // on_destroy is the counterpart of on_create: a component on an object that was never active
    // gets neither.
    if (c.created_) guard(&c, "on_destroy", [&] { c.on_destroy(); });
    std::uint64_t serial = c.serial_;
    // Its sequences and delayed calls die with it.
    for (auto& s : sequences_)
        if (s.owner == serial && s.handle) {
            s.handle.destroy();
            // The entry is emptied and not erased, so the other indexes into sequences_ stay
            // valid; frame_sequences clears the empty ones away.
            s.handle = {};
        }
    std::erase_if(delayed_, [&](const DelayedCall& d) { return d.owner == serial; });
    components_.erase(serial);
    if (auto list = by_type_.find(c.type_); list != by_type_.end()) {
        auto& v = list->second;
        if (auto at = std::find(v.begin(), v.end(), &c); at != v.end()) v.erase(at);
    }
    auto it = std::find(component_order_.begin(), component_order_.end(), &c);
    // A null keeps the positions of the others, which frame_updates walks by index. frame_end
    // closes the gaps once there are enough of them.
    if (it != component_order_.end()) {
        *it = nullptr;
        ++removed_in_order_;
    }
    auto& list = c.object_->components_;
    auto pos = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (pos != list.end()) list.erase(pos);
}

// Children go first, then the components from last to first, then the object's entries in its
// parent, the name index and the slot table. `o` is freed by the last statement.
void World::destroy_now(GameObject& o)
{
    // Each child erases itself from children_, and counting down keeps the remaining indexes
    // right.
    for (std::size_t i = o.children_.size(); i-- > 0;)
        if (GameObject* c = object(o.children_[i])) destroy_now(*c);
    // All are marked before the first teardown call, so a ComponentRef to a sibling already yields
    // null inside on_destroy.
    for (auto& c : o.components_) c->removed_ = true;
    while (!o.components_.empty()) destroy_component_now(*o.components_.back());
    if (GameObject* p = o.parent()) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), o.id_), ch.end());
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), o.id_), roots_.end());
    }
    index_remove(o);
    o.transform_->live = 0;
    Slot& slot = slots_[o.id_.index];
    // A new generation makes old ids to this slot differ from the id of its next object. 0 is
    // skipped on wrap-around because it means "no object".
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    free_slots_.push_back(o.id_.index);
    --live_objects_;
    slot.object.reset();
}

// [SECTION] World: calls

void World::report_failure(const Component* who, std::string_view operation, const char* kind,
                           const char* what)
{
    std::string where = who ? who->object().path() + " " + who->type().name : "world";
    log_once(kind + where + "." + std::string(operation) + ": " + what);
}

// Turns a relative wait into a moment: wait(0.5) at time 2.0 gives until = 2.5. The armed flag
// stops the clock from being added twice, and the stored frame is what keeps the sequence from
// resuming in the frame where it suspended.
void World::arm(Sequence::promise_type& p)
{
    WaitState& w = p.wait;
    if (w.armed) return;
    w.armed = true;
    w.frame = frame_;
    if (w.kind == WaitKind::GameTime) w.until += time_;
    if (w.kind == WaitKind::RealTime) w.until += real_time_;
}

// Runs the sequence to its next wait. True means that it is suspended and armed; false means that
// it ended or failed, and the caller must then destroy the handle.
bool World::resume(RunningSequence& s)
{
    auto& p = s.handle.promise();
    // Clears the finished wait with its armed flag and condition, so the next one is armed afresh.
    p.wait = {};
    s.handle.resume();
    if (p.error) {
        Component* owner = component(s.owner);
        try {
            std::rethrow_exception(p.error);
        } catch (const SceneError& e) {
            std::string where = owner ? owner->object().path() + " " + owner->type().name : "?";
            log("scene error in " + where + " (sequence): " + e.what());
        } catch (const std::exception& e) {
            std::string where = owner ? owner->object().path() + " " + owner->type().name : "?";
            log("error in " + where + " (sequence): " + e.what());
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
    // A component marked as removed may still start sequences until its teardown; after that no
    // owner is left to end them.
    if (owner.removed_ && !components_.count(owner.serial_)) return;
    RunningSequence s{owner.serial_, sequence.release(), frame_};
    // It runs up to its first wait now; only then is it kept.
    if (resume(s)) {
        sequences_.push_back(s);
    } else {
        // Also reached by a sequence that ends without ever waiting.
        s.handle.destroy();
    }
}

void World::invoke(Component& owner, std::string op, float delay)
{
    // Keeps the owner's serial and not a pointer. The order number decides between calls due at
    // the same moment, so they run in the order they were requested.
    delayed_.push_back({owner.serial_, std::move(op), time_ + delay, delayed_order_++});
}

std::size_t World::pending_invokes(const Component& owner) const
{
    return std::count_if(delayed_.begin(), delayed_.end(),
                         [&](const DelayedCall& d) { return d.owner == owner.serial_; });
}

std::size_t World::running_sequences(const Component& owner) const
{
    return std::count_if(sequences_.begin(), sequences_.end(), [&](const RunningSequence& s) {
        return s.owner == owner.serial_ && s.handle;
    });
}

void World::post(std::function<void()> fn)
{
    // The lock lets other threads hand work to the world; `fn` itself runs in frame_posted.
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(fn));
}

// [SECTION] World: the frame

void World::frame_begin(float dt, float real_dt)
{
    // Sequences compare their stored frame with this number, so without the step forward none of
    // them would resume.
    ++frame_;
    delta_time_ = dt;
    time_ += dt;
    real_time_ += real_dt;
}

void World::frame_posted()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        // The list is taken under the lock and run after it is released, so a posted function can
        // call post without deadlock. What it posts waits for the next call of frame_posted.
        work.swap(posted_);
    }
    for (auto& fn : work) guard(nullptr, "posted event", fn);
}

void World::frame_starts()
{
    // One walk: those that start (or are gone, or started already) leave the list, those still
    // waiting for their object to become active or enabled close up in their order. Starts may
    // add components whose starts also belong to this frame: the walk reaches them too.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_start_.size(); ++i) {
        const std::uint64_t serial = pending_start_[i];
        Component* c = component(serial);
        if (!c || c->started_) continue;
        if (c->removed_ || !c->active_and_enabled()) {
            // kept never exceeds i, so this overwrites only entries already read. With {A, B, C}
            // where only B still waits, B moves to index 0 and the resize leaves {B}.
            pending_start_[kept++] = serial;
            continue;
        }
        // Set before the call, so a second entry for the same serial is dropped even if on_start
        // queues one.
        c->started_ = true;
        guard(c, "on_start", [&] { c->on_start(); });
    }
    pending_start_.resize(kept);
}

void World::frame_updates()
{
    // Components added during this step get their first update next frame.
    std::size_t n = component_order_.size();
    // By index, since on_update may add components and make the vector reallocate.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = component_order_[i];
        if (!c || !c->type_->updates || !c->started_ || !c->enabled_ ||
            !c->object_->active_in_hierarchy())
            continue;
        guard(c, "on_update", [&] { c->on_update(); });
    }
}

void World::frame_sequences()
{
    // Sequences started during this step have run to their first wait already.
    std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!sequences_[i].handle) continue;
        auto& w = sequences_[i].handle.promise().wait;
        // Skips sequences that suspended in this same frame, for example those started from
        // on_update, even when their wait is 0.
        if (w.frame >= frame_) continue;
        bool over = false;
        switch (w.kind) {
            case WaitKind::None:
            case WaitKind::Frame:
                over = true;
                break;
            case WaitKind::GameTime:
                over = time_ + kTimeSlack >= w.until;
                break;
            case WaitKind::RealTime:
                over = real_time_ + kTimeSlack >= w.until;
                break;
            case WaitKind::Until: {
                Component* owner = component(sequences_[i].owner);
                // An empty condition never becomes true, so such a sequence stays suspended until
                // its owner is destroyed.
                guard(owner, "wait condition", [&] { over = w.condition && w.condition(); });
                break;
            }
        }
        if (!over) continue;
        RunningSequence s = sequences_[i];
        // The slot is empty while the sequence runs, so the entry does not refer to a running
        // coroutine. It gets the handle back only if the sequence waits again.
        sequences_[i].handle = {};
        if (resume(s))
            sequences_[i].handle = s.handle;  // vector may have grown: index again
        else if (s.handle)
            s.handle.destroy();
    }
    std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });

    // Delayed calls that are due, earliest first; two due in the same frame both run.
    std::vector<DelayedCall> due;
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (time_ + kTimeSlack >= it->due) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        // Calls due at 1.02 and 1.01 that are found in the same frame run as 1.01, then 1.02.
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& d : due) {
        // Looked up for each call, as an earlier one may have removed this owner.
        Component* c = component(d.owner);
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

void World::frame_end()
{
    // Removals first: they may be the last calls of a scene about to go.
    while (!doomed_components_.empty() || !doomed_objects_.empty()) {
        auto comps = std::move(doomed_components_);
        doomed_components_.clear();
        for (std::uint64_t serial : comps)
            if (Component* c = component(serial)) destroy_component_now(*c);
        auto objs = std::move(doomed_objects_);
        doomed_objects_.clear();
        for (ObjectId id : objs)
            if (GameObject* o = object(id)) destroy_now(*o);
    }
    // Compacts only when it pays off: 100 entries need 65 nulls and 200 need 101. It is done here
    // because no walk over the indexes is under way.
    if (removed_in_order_ > component_order_.size() / 2 && removed_in_order_ > 64) {
        std::erase(component_order_, nullptr);
        removed_in_order_ = 0;
    }
    if (!pending_scene_) return;
    std::string name = *pending_scene_;
    // Cleared before parsing, so a failed load is not tried again unless load_scene is called
    // again.
    pending_scene_.reset();
    std::shared_ptr<SceneDescription> scene;
    try {
        // Parsed before anything is destroyed, so on failure the current scene is still whole.
        scene = parse_scene(name);
    } catch (const InputError& e) {
        // A scene that cannot load leaves the player where they are.
        // A stage asks again in every frame while it waits: each failure is reported once.
        log_once(std::string("cannot load scene: ") + e.what());
        return;
    }
    reported_.clear();
    // roots() returns a copy, so on_disable calls that change roots_ do not upset this loop.
    // destroy only queues here; the next loop tears the objects down before the new scene is
    // built, which frees their names and slots.
    for (GameObject* r : roots())
        if (!r->persistent_) destroy(*r);
    for (ObjectId id : std::exchange(doomed_objects_, {}))
        if (GameObject* o = object(id)) destroy_now(*o);
    for (std::uint64_t serial : std::exchange(doomed_components_, {}))
        if (Component* c = component(serial)) destroy_component_now(*c);
    build_scene(*scene);
    scene_name_ = name;
    for (auto& hook : scene_loaded_hooks_) hook(name);
}

void World::load_scene(std::string name)
{
    // Only a request, carried out in frame_end so that running code keeps its objects for the rest
    // of the frame. Of several requests in one frame the last one wins.
    pending_scene_ = std::move(name);
}

// Changes the scene at once, freeing objects before it returns, so it must not be called from
// inside a component call or a sequence. A parse error goes to the caller and leaves the current
// scene untouched, because parsing comes first.
void World::load_scene_now(const std::string& name)
{
    auto scene = parse_scene(name);
    reported_.clear();
    for (GameObject* r : roots())
        if (!r->persistent_) destroy(*r);
    for (ObjectId id : std::exchange(doomed_objects_, {}))
        if (GameObject* o = object(id)) destroy_now(*o);
    build_scene(*scene);
    scene_name_ = name;
    // The hooks run last, when the new objects exist and scene_name_ is already the new name.
    for (auto& hook : scene_loaded_hooks_) hook(name);
}

}  // namespace candy
