// Components and objects: what a scene is made of. A component's header includes this; its
// unit adds world.hpp only where it asks the world itself (its services, a scene to load).
#pragma once

#include "platform/runtime/errors.hpp"
#include "platform/runtime/ids.hpp"
#include "platform/runtime/math.hpp"
#include "platform/runtime/reflect.hpp"
#include "platform/runtime/sequence.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace candy {

// [SECTION] Components

class Component {
public:
    Component() = default;
    // A copy (made by instantiate) belongs to no object until the world adopts it.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& object() const { return *object_; }
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    ComponentId id() const { return id_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Active: enabled and its object active in the hierarchy.
    bool active_and_enabled() const;
    // Removal asked for; it takes effect at the end of the frame.
    bool removed() const { return removed_; }

    // The lifecycle. Creation runs once, when the component is created on an active object
    // (otherwise when the object first becomes active); scene start once, before the first
    // per-frame call, in the first frame in which it is active and enabled.
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    virtual void on_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    // Pointer events on the object's collider (see platform/input).
    virtual void on_press() {}
    virtual void on_drag() {}
    virtual void on_release() {}
    // Whether this component takes pointer events at all (saves the input module a walk).
    virtual bool wants_pointer() const { return false; }
    // Whether, for this component, the object's collider lets rays through now: a button that
    // is switched off is not there for a finger. Asked of enabled and disabled components
    // alike; a component on the same object that wants the pointer keeps the collider there.
    virtual bool lets_rays_through() const { return false; }
    // The visible state for the dump (sprite, colour, text, ...). Fields by default.
    virtual nlohmann::json dump_state() const;

protected:
    // Finds an active object by name; a missing one ends the calling operation (SceneError).
    GameObject& find(std::string_view name) const;
    GameObject* find_or_null(std::string_view name) const;
    // Starts a timed sequence owned by this component; it runs up to its first wait now.
    void start(Sequence sequence);
    // Calls this component's operation `op` (no argument) after `delay` seconds of game time.
    void invoke(std::string op, float delay);
    // One line in the debug log.
    void log(std::string_view line) const;
    float delta_time() const;
    float time() const;
    float real_time() const;

private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    ComponentId id_;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool removed_ = false;
    bool enable_called_ = false;  // on_enable has run and on_disable has not since
};

// The component as a T, or null. A final component type is told by its TypeInfo, one pointer
// to compare; any other takes the language's cast, as a T may be a base of what it is. Objects
// are asked for their sprite, collider or button many times a frame.
template <class T>
T* component_cast(Component* c)
{
    if constexpr (ComponentType<T> && std::is_final_v<T>)
        return &c->type() == &type_info<T>() ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

// [SECTION] Objects

// An object's own transform, kept by the world in a packed store by the object's slot (see
// TransformStore): a tween that scales ten thousand objects walks one dense array and never
// touches the objects themselves.
struct ObjectTransform {
    Vec3 position;
    Vec3 rotation;
    Vec3 scale{1, 1, 1};
    // The generation of the object in this slot while it lives and is not destroyed, else 0:
    // whether a tween's object is still there, read beside what the tween writes.
    std::uint32_t live = 0;
};

class GameObject {
public:
    GameObject(World& world, ObjectId id, ObjectTransform& transform, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *world_; }
    ObjectId id() const { return id_; }
    ObjectRef ref() const { return {world_, id_}; }
    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    // "parent/child/name", from the root.
    std::string path() const;

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const;
    void set_active(bool active);
    bool destroyed() const { return destroyed_; }

    GameObject* parent() const;
    void set_parent(GameObject* parent);  // keeps the local transform
    std::size_t child_count() const { return children_.size(); }
    // Where the object stands among its siblings (or among the roots): an object that comes
    // later in scene order has a larger number than its siblings before it.
    std::uint64_t sibling_order() const { return sibling_order_; }
    // The child at `index`, active or not; a missing one is a scene-content error.
    GameObject& child(std::size_t index) const;
    GameObject* find_child(std::string_view name) const;  // direct children, active or not

    // Transform. Rotation is Euler degrees (x, y, z); a 2D game turns about z.
    Vec3 local_position() const { return transform_->position; }
    void set_local_position(Vec3 p) { transform_->position = p; }
    Vec3 local_rotation() const { return transform_->rotation; }
    void set_local_rotation(Vec3 r) { transform_->rotation = r; }
    Vec3 local_scale() const { return transform_->scale; }
    void set_local_scale(Vec3 s) { transform_->scale = s; }
    Affine local_matrix() const
    {
        return Affine::trs(transform_->position, transform_->rotation, transform_->scale);
    }
    Affine world_matrix() const;
    Vec3 position() const;  // world
    void set_position(Vec3 world_position);
    // World rotation about z in degrees (the sum through the parent chain).
    float world_rotation_z() const;
    // Scale through the parent chain, per axis (rotation ignored): what a sprite is drawn at.
    Vec3 world_scale() const;

    // Components.
    template <class T>
    T* get() const
    {
        for (auto& c : components_)
            if (auto* t = component_cast<T>(c.get()); t && !c->removed()) return t;
        return nullptr;
    }
    // As `get`, but a missing component is a scene-content error naming the object.
    template <class T>
    T& require() const
    {
        if (T* t = get<T>()) return *t;
        throw SceneError("object \"" + name_ + "\" has no " + type_info<T>().name);
    }
    template <class T>
    std::vector<T*> get_all() const
    {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = component_cast<T>(c.get()); t && !c->removed()) out.push_back(t);
        return out;
    }
    template <ComponentType T>
    T& add()
    {
        auto c = std::make_unique<T>();
        T& ref = *c;
        adopt(std::move(c), &type_info<T>());
        return ref;
    }
    Component& add(const TypeInfo& type);
    // Removal takes effect at the end of the frame; until then the component still gets the
    // frame's remaining calls.
    void remove(Component& component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls by name: the operation of that name on every component that has one.
    void send(std::string_view op);
    void send(std::string_view op, int argument);
    // Whether some component answers `op` with that many arguments.
    bool answers(std::string_view op, int arity) const;

private:
    friend class World;
    void adopt(std::unique_ptr<Component> c, const TypeInfo* type);
    void send_impl(std::string_view op, std::optional<int> argument);

    // What a frame reads of every object (is it there, is it active, its parent, its
    // transform) comes first, within one cache line.
    World* world_;
    ObjectTransform* transform_;  // in the world's store, by slot
    ObjectId id_;
    ObjectId parent_;
    bool active_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;  // roots only
    std::uint64_t sibling_order_ = 0;
    std::string name_;
    std::string tag_;
    std::vector<ObjectId> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace candy
