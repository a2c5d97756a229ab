// Components and objects: the lifecycle's switches, the hierarchy, the transform through it
// and calls by name.
#include "platform/runtime/component.hpp"

#include "platform/runtime/world.hpp"
#include "platform/runtime/world_impl.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>

namespace candy {

// [SECTION] Component

World& Component::world() const
{
    return object_->world();
}

// Hooks run only for a created component on an active object; otherwise just the flag changes.
// enable_called_ keeps on_enable and on_disable in pairs.
void Component::set_enabled(bool on)
{
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_ || !created_) return;
    if (!object_->active_in_hierarchy()) return;
    World& w = world();
    if (on && !enable_called_) {
        // Set before the hook runs, so an on_enable that switches its own component off still gets
        // its on_disable.
        enable_called_ = true;
        w.guard(this, "on_enable", [&] { on_enable(); });
        // Only a component that has not started is queued, so switching it off and on later does
        // not bring a second on_start.
        if (!started_) w.impl_->pending_start.push_back(id_);
    } else if (!on && enable_called_) {
        enable_called_ = false;
        w.guard(this, "on_disable", [&] { on_disable(); });
    }
}

bool Component::active_and_enabled() const
{
    // A removed component counts as inactive at once, though it stays in its object's list for a
    // while.
    return enabled_ && !removed_ && object_ && object_->active_in_hierarchy();
}

nlohmann::json Component::dump_state() const
{
    nlohmann::json j = nlohmann::json::object();
    for (const auto& f : type_->fields) j[f.name] = f.write(*this);
    // Written only when switched off, so a dump without the key means enabled. Coming after the
    // fields, it replaces a field of the same name.
    if (!enabled_) j["enabled"] = false;
    return j;
}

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
    return world().impl_->delta_time;
}
float Component::time() const
{
    return static_cast<float>(world().impl_->time);
}
float Component::real_time() const
{
    return static_cast<float>(world().impl_->real_time);
}

// [SECTION] GameObject

GameObject::GameObject(World& world, ObjectId id, ObjectTransform& transform, std::string name)
    : world_(&world), transform_(&transform), id_(id), name_(std::move(name))
{
}

std::string GameObject::path() const
{
    std::string p = name_;
    // Builds from the leaf up by putting each parent in front: "c", then "b/c", then "a/b/c".
    for (GameObject* o = parent(); o; o = o->parent()) p = o->name_ + "/" + p;
    return p;
}

bool GameObject::active_in_hierarchy() const
{
    // One inactive or destroyed ancestor is enough to make everything below it inactive, whatever
    // the objects' own flags say.
    for (const GameObject* o = this; o; o = o->parent())
        if (!o->active_ || o->destroyed_) return false;
    return true;
}

void GameObject::set_active(bool active)
{
    if (active_ == active) return;
    // The state through the parents is taken before and after the flag changes, and only a real
    // difference reaches the world. Under an inactive parent both are false, so the flag is stored
    // and nothing is called.
    bool was = active_in_hierarchy();
    active_ = active;
    bool now = active_in_hierarchy();
    if (!was && now) world_->impl_->activate(*this);
    if (was && !now) world_->impl_->deactivate(*this);
}

GameObject* GameObject::parent() const
{
    // Generation 0 marks an object without a parent, a root.
    return parent_.generation ? world_->impl_->object(parent_) : nullptr;
}

void GameObject::set_parent(GameObject* p)
{
    GameObject* old = parent();
    if (old == p) return;
    // Counted after the early return, so setting the same parent again does not count as a change.
    ++world_->impl_->parent_changes;
    if (old) {
        auto& c = old->children_;
        c.erase(std::remove(c.begin(), c.end(), id_), c.end());
    } else {
        auto& r = world_->impl_->roots;
        r.erase(std::remove(r.begin(), r.end(), id_), r.end());
    }
    if (p) {
        parent_ = p->id_;
        p->children_.push_back(id_);
    } else {
        parent_ = {};
        world_->impl_->roots.push_back(id_);
    }
    // The object was appended to its new list, so it takes the next number as well: list position
    // and sibling_order_ both put it last.
    sibling_order_ = world_->impl_->next_sibling_order++;
}

GameObject& GameObject::child(std::size_t index) const
{
    if (index >= children_.size())
        throw SceneError("object \"" + name_ + "\" has no child " + std::to_string(index));
    return *world_->impl_->object(children_[index]);
}

GameObject* GameObject::find_child(std::string_view name) const
{
    for (ObjectId id : children_)
        if (GameObject* c = world_->impl_->object(id); c && c->name_ == name) return c;
    return nullptr;
}

Affine GameObject::world_matrix() const
{
    Affine m = local_matrix();
    // Each parent goes on the left, so a point passes through the object's own matrix first and
    // the root's last.
    for (const GameObject* p = parent(); p; p = p->parent()) m = p->local_matrix() * m;
    return m;
}

Vec3 GameObject::position() const
{
    // The world matrix's translation without the rest of its products: each parent's own
    // matrix applied in turn, as the product works it out.
    Vec3 p = transform_->position;
    for (const GameObject* o = parent(); o; o = o->parent()) p = o->local_matrix().apply(p);
    return p;
}

void GameObject::set_position(Vec3 p)
{
    GameObject* par = parent();
    // Takes the world point back through the parents to a local one. Under an unrotated root at x
    // 10 with scale 2, world x 16 is stored as (16 - 10) / 2 = 3.
    transform_->position = par ? par->world_matrix().inverse().apply(p) : p;
}

float GameObject::world_rotation_z() const
{
    float z = 0;
    // The sum is not wrapped: 270 degrees under a parent at 180 gives 450.
    for (const GameObject* o = this; o; o = o->parent()) z += o->transform_->rotation.z;
    return z;
}

Vec3 GameObject::world_scale() const
{
    Vec3 s = transform_->scale;
    for (const GameObject* p = parent(); p; p = p->parent()) s = s * p->transform_->scale;
    return s;
}

Component& GameObject::add(const TypeInfo& type)
{
    auto c = type.create();
    // The reference stays good after the move, since only ownership of the heap object passes on.
    Component& ref = *c;
    adopt(std::move(c), &type);
    return ref;
}

void GameObject::adopt(std::unique_ptr<Component> c, const TypeInfo* type)
{
    // Object and type must be set before the component is registered and its creation hooks run,
    // because world(), type() and the calls by name go through them. The type is kept as a
    // pointer, so it has to outlive the component.
    c->object_ = this;
    c->type_ = type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->impl_->register_component(ref);
    if (active_in_hierarchy()) world_->impl_->create_calls(ref);
}

void GameObject::remove(Component& component)
{
    if (component.removed_) return;
    assert(&component.object() == this && "removing a component from another object");
    // From here get() and send_impl pass the component over, while the object still owns it. The
    // check above keeps its id from being queued twice.
    component.removed_ = true;
    world_->impl_->doomed_components.push_back(component.id_);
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
        // The argument count must match too: an operation that takes an int does not answer a call
        // without one.
        if (o && o->arity == arity) return true;
    }
    return false;
}

void GameObject::send_impl(std::string_view op, std::optional<int> argument)
{
    int arity = argument ? 1 : 0;
    bool answered = false;
    std::string wrong_arity;
    // Index loop: an operation may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // The pointer stays valid if the list grows during the call, as the components themselves
        // do not move.
        Component* c = components_[i].get();
        if (c->removed_) continue;
        const Operation* o = c->type_->operation(op);
        if (!o) continue;
        if (o->arity != arity) {
            // Remembered for the log line only; a later component may still answer. With several
            // mismatches the last one is named.
            wrong_arity = c->type_->name;
            continue;
        }
        // Set before the call, so an operation that fails still counts as answered and is not
        // reported as missing.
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

}  // namespace candy
