// The scene runtime: objects, components, scenes, calls by name, delayed calls, timed
// sequences and the clocks. Everything runs on one main loop; see `World::frame_*` for the
// order in which a frame calls things.
#pragma once

#include "errors.hpp"
#include "math.hpp"
#include "sequence.hpp"

// Only the JSON type's name: a component's unit does not parse the JSON library unless it
// builds or reads values itself (json_file.hpp, math_json.hpp).
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace candy {

class World;
class GameObject;
class Component;
struct TypeInfo;

// [SECTION] Checked references

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(ObjectId, ObjectId) = default;
};

// A reference to an object that may be kept across frames: it reads as null once the object
// is gone (its slot's generation has moved on).
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(World* world, ObjectId id) : world_(world), id_(id) {}
    explicit ObjectRef(GameObject* object);

    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id_ == b.id_; }

private:
    World* world_ = nullptr;
    ObjectId id_;
};

// A reference to a component that reads as null once the component is destroyed.
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(World* world, std::uint64_t serial) : world_(world), serial_(serial) {}
    explicit ComponentRef(Component* component);
    Component* get() const;
    template <class T>
    T* as() const
    {
        return dynamic_cast<T*>(get());
    }
    explicit operator bool() const { return get() != nullptr; }
    std::uint64_t serial() const { return serial_; }

private:
    World* world_ = nullptr;
    std::uint64_t serial_ = 0;
};

// [SECTION] Scene checker interface
//
// A component type may describe what it asks of its scene, so that `candy --check-scenes`
// can report what a scene lacks before anyone plays it. The checker implements this.
class SceneCheck {
public:
    virtual ~SceneCheck() = default;
    // An active object of that name must exist; `component`, when given, must be on it
    // (a registered type name such as "SpriteRenderer").
    virtual void object(std::string_view name, std::string_view component = {}) = 0;
    // The object's sprite (or mesh) renderer's collection must hold `sprite`.
    virtual void sprite(std::string_view object, std::string_view sprite) = 0;
    // An object with an audio source whose clip exists.
    virtual void sound(std::string_view object) = 0;
    // Some object carries this tag.
    virtual void tag(std::string_view tag) = 0;
    // `target` answers the operation `op` with `arity` arguments (0 or 1).
    virtual void operation(const GameObject& target, std::string_view op, int arity) = 0;
    // Free-form problem, reported as it stands.
    virtual void problem(std::string text) = 0;
};

// [SECTION] Reflection: fields and operations published by name

// The values a number field takes in a scene file; outside them the file does not load.
struct FieldRange {
    double lo = -std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::max();
};

// Finds the object a scene file names by name or path, once the whole tree exists.
using Resolve = std::function<ObjectRef(const std::string&)>;

// How a field of one type is read from a scene file and written to the dump. There is one per
// field type (`field_codec` below); `field` points at the value inside its component.
struct FieldCodec {
    void (*read)(void* field, const nlohmann::json& value, const FieldRange& range,
                 const Resolve& resolve);
    nlohmann::json (*write)(const void* field);
};

// The codec of a field type. Those of the runtime are declared here and defined in
// fields.cpp; a module with a field type of its own declares its one beside the type and
// defines it where it includes the JSON library. A field of any other type does not compile.
template <class M>
const FieldCodec& field_codec() = delete;
template <>
const FieldCodec& field_codec<bool>();
template <>
const FieldCodec& field_codec<int>();
template <>
const FieldCodec& field_codec<float>();
template <>
const FieldCodec& field_codec<std::string>();
template <>
const FieldCodec& field_codec<Vec2>();
template <>
const FieldCodec& field_codec<Vec3>();
template <>
const FieldCodec& field_codec<Color>();
template <>
const FieldCodec& field_codec<ObjectRef>();
template <>
const FieldCodec& field_codec<std::vector<std::string>>();

struct FieldInfo {
    std::string name;
    bool is_reference = false;
    FieldRange range;
    const FieldCodec* codec = nullptr;
    // Where the field lies in a component of its type.
    std::function<void*(Component&)> at;

    // Reads the field from a scene file's value (strictly: json_file.hpp). Object references
    // are given as names or paths and resolved through `resolve`.
    void read(Component& c, const nlohmann::json& value, const Resolve& resolve) const;
    nlohmann::json write(const Component& c) const;
};

struct Operation {
    int arity = 0;  // 0: no argument, 1: one int
    bool is_sequence = false;
    std::function<void(Component&, int)> call;  // starts the sequence when it is one
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::map<std::string, Operation, std::less<>> operations;
    std::function<void(const Component&, SceneCheck&)> check;
    // False when neither the type nor a base between it and Component has its own on_update:
    // the frame's update step passes such components by (most of a scene draws or collides and
    // does nothing a frame).
    bool updates = true;

    const FieldInfo* field(std::string_view n) const;
    const Operation* operation(std::string_view n) const;
};

template <class T>
class Reflect {
public:
    explicit Reflect(TypeInfo& info) : info_(info) {}

    template <class M>
    Reflect& field(const char* name, M T::*member, FieldRange range = {})
    {
        FieldInfo f;
        f.name = name;
        f.is_reference = std::is_same_v<M, ObjectRef>;
        f.range = range;
        f.codec = &field_codec<M>();
        f.at = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R>
    Reflect& op(const char* name, R (T::*fn)())
    {
        info_.operations[name] = make_op<R>([fn](T& t, int) { return (t.*fn)(); }, 0);
        return *this;
    }
    template <class R>
    Reflect& op(const char* name, R (T::*fn)(int))
    {
        info_.operations[name] = make_op<R>([fn](T& t, int a) { return (t.*fn)(a); }, 1);
        return *this;
    }
    Reflect& check(void (*fn)(const T&, SceneCheck&))
    {
        info_.check = [fn](const Component& c, SceneCheck& s) { fn(static_cast<const T&>(c), s); };
        return *this;
    }

private:
    template <class R, class F>
    static Operation make_op(F f, int arity);
    TypeInfo& info_;
};

template <class T>
concept ComponentType = std::is_base_of_v<Component, T> && requires
{
    {
        T::kTypeName
        } -> std::convertible_to<const char*>;
};

// The TypeInfo of a component class, built once from its `reflect` (if it has one).
template <ComponentType T>
const TypeInfo& type_info();

// Maps the type names written in scene files to component types. `app/` fills one with
// every type of the game.
class ComponentRegistry {
public:
    template <ComponentType T>
    void add()
    {
        const TypeInfo& info = type_info<T>();
        types_[info.name] = &info;
    }
    const TypeInfo* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> types_;
};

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
    std::uint64_t serial() const { return serial_; }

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
    std::uint64_t serial_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool removed_ = false;
    bool enable_called_ = false;  // on_enable has run and on_disable has not since
};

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

// The transforms by slot, in chunks that never move once made: an object keeps a pointer to
// its own, and the store grows without a copy.
class TransformStore {
public:
    ObjectTransform& operator[](std::uint32_t index)
    {
        return chunks_[index >> kShift][index & kMask];
    }
    const ObjectTransform& operator[](std::uint32_t index) const
    {
        return chunks_[index >> kShift][index & kMask];
    }
    std::uint32_t size() const { return size_; }
    // The transform of slot size(), made.
    ObjectTransform& add()
    {
        if ((size_ >> kShift) == chunks_.size())
            chunks_.push_back(std::make_unique<ObjectTransform[]>(std::size_t{1} << kShift));
        return (*this)[size_++];
    }
    // The one of a live, not destroyed object, or null.
    ObjectTransform* live(ObjectId id)
    {
        if (id.generation == 0 || id.index >= size_) return nullptr;
        ObjectTransform& t = (*this)[id.index];
        return t.live == id.generation ? &t : nullptr;
    }

private:
    static constexpr unsigned kShift = 8;  // 256 to a chunk (12 KB)
    static constexpr std::uint32_t kMask = (1u << kShift) - 1;
    std::vector<std::unique_ptr<ObjectTransform[]>> chunks_;
    std::uint32_t size_ = 0;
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
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->removed()) return t;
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
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->removed()) out.push_back(t);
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

// [SECTION] The world

// Where a world finds the things that are not objects: the log, the settings, the input, the
// tween runner and so on. Modules register one instance of each service type.
class Services {
public:
    template <class S>
    void set(S* service)
    {
        for (Entry& e : list_)
            if (*e.type == typeid(S)) {
                e.service = service;
                return;
            }
        list_.push_back({&typeid(S), service});
    }
    template <class S>
    S* find() const
    {
        // A handful of services, asked for by many components in every frame: the type's own
        // record is found by its address, with no hashing and no comparing of names; the names
        // decide only where one type has two records (a type seen from the side module).
        const std::type_info& type = typeid(S);
        for (const Entry& e : list_)
            if (e.type == &type) return static_cast<S*>(e.service);
        for (const Entry& e : list_)
            if (*e.type == type) return static_cast<S*>(e.service);
        return nullptr;
    }
    template <class S>
    S& get() const
    {
        S* s = find<S>();
        if (!s) throw std::logic_error(std::string("service not installed: ") + typeid(S).name());
        return *s;
    }

private:
    struct Entry {
        const std::type_info* type;
        void* service;
    };
    std::vector<Entry> list_;
};

// Parsed scene file, nothing created yet.
struct SceneDescription;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Services& services() { return services_; }
    const Services& services() const { return services_; }
    void set_registry(const ComponentRegistry* registry) { registry_ = registry; }
    const ComponentRegistry* registry() const { return registry_; }
    // Where `load_scene` reads "NAME.json".
    void set_scene_folder(std::filesystem::path folder) { scene_folder_ = std::move(folder); }
    const std::filesystem::path& scene_folder() const { return scene_folder_; }
    // One debug-log line. Goes to the Log service when installed, otherwise to stderr.
    void log(std::string_view line) const;
    // A fault's line, logged the first time it is met while the current scene lasts: a step
    // that meets it in every frame must not flood the log.
    void log_once(const std::string& line);
    void set_log_sink(std::function<void(std::string_view)> sink) { log_sink_ = std::move(sink); }

    // Objects.
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    GameObject* object(ObjectId id) const
    {
        if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object.get() : nullptr;
    }
    // The transform of a live object not yet destroyed (null otherwise), read and written
    // without touching the object: for modules that move many objects a frame.
    ObjectTransform* live_transform(ObjectId id) { return transforms_.live(id); }
    // The first active object of that name (creation order), current scene and persistent
    // ones alike. An index keeps this independent of the scene's size.
    GameObject* find(std::string_view name) const;
    // Any object of that name, active or not (for the scene checker and tests).
    GameObject* find_any(std::string_view name) const;
    // The object at "root/child/name", active or not.
    GameObject* find_path(std::string_view path) const;
    // Removal takes effect at the end of the frame.
    void destroy(GameObject& object);
    // Copies an active object, with its children and components, to a world position.
    GameObject& instantiate(const GameObject& original, Vec3 world_position);
    // Marks the object's root to survive every later scene load.
    void keep_across_loads(GameObject& object);
    std::vector<GameObject*> roots() const;
    // Depth-first in scene order, roots in creation order.
    void for_each_object(const std::function<void(GameObject&)>& fn) const;
    std::size_t object_count() const { return live_objects_; }

    // Scenes. The switch happens at the end of the frame in which it was asked for.
    void load_scene(std::string name);
    const std::string& scene_name() const { return scene_name_; }
    const std::optional<std::string>& pending_scene() const { return pending_scene_; }
    // Loads a scene now (start-up, tests): throws InputError on a bad file; nothing of it is
    // used then. Replaces the current scene's objects.
    void load_scene_now(const std::string& name);
    // Reads and checks a scene file without creating anything.
    std::shared_ptr<SceneDescription> parse_scene(const std::string& name) const;
    void build_scene(const SceneDescription& scene);

    // Calls.
    void start_sequence(Component& owner, Sequence sequence);
    void invoke(Component& owner, std::string op, float delay);
    std::size_t pending_invokes(const Component& owner) const;
    std::size_t running_sequences(const Component& owner) const;
    // Runs `fn` as the boundary of one call: a scene-content error is logged with the
    // object, the component and the operation, and the game goes on.
    // A template, not a std::function: it runs around every per-frame call of every component.
    template <class Fn>
    void guard(const Component* who, std::string_view operation, Fn&& fn)
    {
        try {
            fn();
        } catch (const SceneError& e) {
            report_failure(who, operation, "scene error in ", e.what());
        } catch (const std::exception& e) {
            report_failure(who, operation, "error in ", e.what());
        }
    }
    // Hands work to the main loop from any thread; it runs at the start of the next frame.
    void post(std::function<void()> fn);

    // Clocks. Game time advances by the frame time; real time by its own step (the same in a
    // fixed-step run unless a test sets them apart).
    float delta_time() const { return delta_time_; }
    float time() const { return static_cast<float>(time_); }
    float real_time() const { return static_cast<float>(real_time_); }
    double time_exact() const { return time_; }
    std::uint64_t frame_count() const { return frame_; }

    // [SECTION] The frame, in order. A backend calls these (through the Engine).
    void frame_begin(float dt, float real_dt);  // clocks
    void frame_posted();                        // 2. work handed over by other threads
    void frame_starts();                        // 3. scene-start calls
    void frame_updates();                       // 5. per-frame calls
    void frame_sequences();                     // 6. sequences and delayed calls
    void frame_end();                           // 9. removals and the scene switch
    // Whether frame_end has removals or a scene switch to do (else it changes nothing drawn).
    bool frame_end_has_work() const
    {
        return !doomed_components_.empty() || !doomed_objects_.empty() ||
               pending_scene_.has_value();
    }
    // Hooks run at the end of frame_end after a scene switch (new scene built).
    void on_scene_loaded(std::function<void(const std::string&)> fn)
    {
        scene_loaded_hooks_.push_back(std::move(fn));
    }
    // Components alive in creation order (for modules that walk them, e.g. particles).
    template <class T>
    void for_each_component(const std::function<void(T&)>& fn) const
    {
        for (Component* c : component_order_)
            if (c && !c->removed_)
                if (auto* t = dynamic_cast<T*>(c)) fn(*t);
    }
    Component* component(std::uint64_t serial) const;
    // The components of exactly this type that have not been destroyed, in creation order
    // (some may have a removal pending: check removed()). Kept as components come and go, so
    // a module that needs one kind does not walk them all.
    const std::vector<Component*>& components_of(const TypeInfo& type) const;

private:
    friend class GameObject;
    friend class Component;
    struct Slot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 1;
    };
    struct RunningSequence {
        std::uint64_t owner;
        Sequence::Handle handle;
        std::uint64_t started_frame;
    };
    struct DelayedCall {
        std::uint64_t owner;
        std::string op;
        double due;
        std::uint64_t order;
    };

    void register_component(Component& c);
    void activate(GameObject& o);    // creation/enable calls for a newly active hierarchy
    void deactivate(GameObject& o);  // disable calls
    void create_calls(Component& c);
    void destroy_now(GameObject& o);
    void destroy_component_now(Component& c);
    bool resume(RunningSequence& s);  // false once the sequence is over
    // guard's log line for a call that threw: `kind` and the object, component and operation.
    void report_failure(const Component* who, std::string_view operation, const char* kind,
                        const char* what);
    void arm(Sequence::promise_type& p);
    void index_add(GameObject& o);
    void index_remove(GameObject& o);
    GameObject& clone_tree(const GameObject& src, GameObject* parent);

    Services services_;
    const ComponentRegistry* registry_ = nullptr;
    std::filesystem::path scene_folder_;
    // Scene files read and checked in this run, by file, with the text they were read from: a
    // stage loaded again is built from the checked form while its file reads the same.
    struct ParsedScene {
        std::string text;
        const ComponentRegistry* registry = nullptr;
        std::shared_ptr<SceneDescription> scene;
    };
    mutable std::unordered_map<std::string, ParsedScene> parsed_scenes_;
    std::function<void(std::string_view)> log_sink_;

    // By slot, as slots_; made before the objects and so gone after them: a component's
    // destructor may still read its object's transform.
    TransformStore transforms_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
    std::vector<ObjectId> roots_;
    std::uint64_t next_sibling_order_ = 1;
    std::size_t live_objects_ = 0;
    // The objects of each name in creation order; most names have one, kept in the entry
    // itself. Looked up by a string_view as it is given, with no string made.
    struct NamedObjects {
        ObjectId first;
        std::vector<ObjectId> more;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, NamedObjects, NameHash, std::equal_to<>> name_index_;

    std::uint64_t next_serial_ = 1;
    std::unordered_map<std::uint64_t, Component*> components_;
    std::vector<Component*> component_order_;  // creation order; null where removed
    std::unordered_map<const TypeInfo*, std::vector<Component*>> by_type_;
    std::size_t removed_in_order_ = 0;
    std::vector<std::uint64_t> pending_start_;

    std::vector<RunningSequence> sequences_;
    std::vector<DelayedCall> delayed_;
    std::uint64_t delayed_order_ = 0;

    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;

    std::vector<ObjectId> doomed_objects_;
    std::vector<std::uint64_t> doomed_components_;
    std::string scene_name_;
    std::optional<std::string> pending_scene_;
    // Fault lines logged since the last scene came in (log_once).
    std::unordered_set<std::string> reported_;
    std::vector<std::function<void(const std::string&)>> scene_loaded_hooks_;

    float delta_time_ = 0;
    double time_ = 0;
    double real_time_ = 0;
    std::uint64_t frame_ = 0;
};

// [SECTION] Template definitions

template <class T>
template <class R, class F>
Operation Reflect<T>::make_op(F f, int arity)
{
    Operation op;
    op.arity = arity;
    op.is_sequence = std::is_same_v<R, Sequence>;
    op.call = [f](Component& c, int a) {
        if constexpr (std::is_same_v<R, Sequence>)
            c.world().start_sequence(c, f(static_cast<T&>(c), a));
        else
            f(static_cast<T&>(c), a);
    };
    return op;
}

template <ComponentType T>
const TypeInfo& type_info()
{
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = T::kTypeName;
        i.create = [] { return std::make_unique<T>(); };
        if constexpr (std::is_copy_constructible_v<T>)
            i.clone = [](const Component& c) {
                return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
            };
        if constexpr (requires(Reflect<T> & r) { T::reflect(r); }) {
            Reflect<T> r(i);
            T::reflect(r);
        }
        // Inherited from Component itself, the member's type names Component; one that cannot
        // be seen from here is taken to do something.
        if constexpr (requires { &T::on_update; })
            i.updates = !std::is_same_v<decltype(&T::on_update), void (Component::*)()>;
        return i;
    }();
    return info;
}

}  // namespace candy
