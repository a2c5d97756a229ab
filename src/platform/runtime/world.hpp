// The scene runtime: objects, components, scenes, calls by name, delayed calls, timed
// sequences and the clocks. Everything runs on one main loop; see `World::frame_*` for the
// order in which a frame calls things. What the world keeps is its own (world_impl.hpp).
#pragma once

#include "platform/runtime/component.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/fwd.hpp"
#include "platform/runtime/ids.hpp"
#include "platform/runtime/math.hpp"
#include "platform/runtime/reflect.hpp"
#include "platform/runtime/sequence.hpp"
#include "platform/runtime/services.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

// Parsed scene file, nothing created yet.
struct SceneDescription;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Services& services();
    const Services& services() const;
    void set_registry(const ComponentRegistry* registry);
    const ComponentRegistry* registry() const;
    // Where `load_scene` reads "scenes/NAME.json" (not owned: it outlives the world's loads).
    void set_assets(const AssetSource* assets);
    // One debug-log line. Goes to the Log service when installed, otherwise to stderr.
    void log(std::string_view line) const;
    // A fault's line, logged the first time it is met while the current scene lasts: a step
    // that meets it in every frame must not flood the log.
    void log_once(const std::string& line);
    void set_log_sink(std::function<void(std::string_view)> sink);

    // Objects.
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    GameObject* object(ObjectId id) const;
    // The transform of a live object not yet destroyed (null otherwise), read and written
    // without touching the object: for modules that move many objects a frame.
    ObjectTransform* live_transform(ObjectId id);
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
    std::size_t object_count() const;

    // Scenes. The switch happens at the end of the frame in which it was asked for.
    void load_scene(std::string name);
    const std::string& scene_name() const;
    const std::optional<std::string>& pending_scene() const;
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
    float delta_time() const;
    float time() const;
    float real_time() const;
    double time_exact() const;
    std::uint64_t frame_count() const;
    // How many times an object has changed its parent: what keeps a fact about who has one (a
    // tween that writes a root object's position straight to its transform) tells by it
    // whether the fact still holds.
    std::uint64_t parent_changes() const;

    // [SECTION] The frame, in order. A backend calls these (through the Engine).
    void frame_begin(float dt, float real_dt);  // clocks
    void frame_posted();                        // 2. work handed over by other threads
    void frame_starts();                        // 3. scene-start calls
    void frame_updates();                       // 5. per-frame calls
    void frame_sequences();                     // 6. sequences and delayed calls
    void frame_end();                           // 9. removals and the scene switch
    // Whether frame_end has removals or a scene switch to do (else it changes nothing drawn).
    bool frame_end_has_work() const;
    // Hooks run at the end of frame_end after a scene switch (new scene built).
    void on_scene_loaded(std::function<void(const std::string&)> fn);
    // Components alive in creation order (for modules that walk them, e.g. particles).
    template <class T>
    void for_each_component(const std::function<void(T&)>& fn) const
    {
        for (Component* c : creation_order())
            if (c && !c->removed())
                if (auto* t = component_cast<T>(c)) fn(*t);
    }
    // The component of that id while it is not destroyed (its removal may be pending).
    Component* component(ComponentId id) const;
    // The components of exactly this type that have not been destroyed, in creation order
    // (some may have a removal pending: check removed()). Kept as components come and go, so
    // a module that needs one kind does not walk them all.
    const std::vector<Component*>& components_of(const TypeInfo& type) const;

private:
    friend class GameObject;
    friend class Component;
    struct Impl;

    // Every component made, in creation order; null where one was destroyed.
    const std::vector<Component*>& creation_order() const;
    // guard's log line for a call that threw: `kind` and the object, component and operation.
    void report_failure(const Component* who, std::string_view operation, const char* kind,
                        const char* what);

    std::unique_ptr<Impl> impl_;
};

}  // namespace candy
