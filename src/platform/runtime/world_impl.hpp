// What a world keeps: its objects by slot, their transforms, the components, the calls waiting
// and the clocks. Only the runtime's own units include this; everyone else sees world.hpp.
#pragma once

#include "platform/runtime/world.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace candy {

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

struct World::Impl {
    explicit Impl(World& w);

    struct Slot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 1;
    };
    // A component's slot: its object owns it, the slot only finds it.
    struct ComponentSlot {
        Component* component = nullptr;
        std::uint32_t generation = 1;
    };
    struct RunningSequence {
        ComponentId owner;
        Sequence::Handle handle;
        std::uint64_t started_frame;
    };
    struct DelayedCall {
        ComponentId owner;
        std::string op;
        double due;
        std::uint64_t order;
    };
    // Scene files read and checked in this run, by file, with the text they were read from: a
    // stage loaded again is built from the checked form while its file reads the same.
    struct ParsedScene {
        std::string text;
        const ComponentRegistry* registry = nullptr;
        std::shared_ptr<SceneDescription> scene;
    };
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

    GameObject* object(ObjectId id) const
    {
        if (id.generation == 0 || id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.object.get() : nullptr;
    }
    Component* component(ComponentId id) const
    {
        if (id.generation == 0 || id.index >= component_slots.size()) return nullptr;
        const ComponentSlot& s = component_slots[id.index];
        return s.generation == id.generation ? s.component : nullptr;
    }

    void register_component(Component& c);
    void activate(GameObject& o);    // creation/enable calls for a newly active hierarchy
    void deactivate(GameObject& o);  // disable calls
    void create_calls(Component& c);
    void destroy_now(GameObject& o);
    void destroy_component_now(Component& c);
    bool resume(RunningSequence& s);  // false once the sequence is over
    void arm(Sequence::promise_type& p);
    void index_add(GameObject& o);
    void index_remove(GameObject& o);
    GameObject& clone_tree(const GameObject& src, GameObject* parent);

    World& world;
    Services services;
    const ComponentRegistry* registry = nullptr;
    const AssetSource* assets = nullptr;
    mutable std::unordered_map<std::string, ParsedScene> parsed_scenes;
    std::function<void(std::string_view)> log_sink;

    // By slot, as slots; made before the objects and so gone after them: a component's
    // destructor may still read its object's transform.
    TransformStore transforms;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free_slots;
    std::vector<ObjectId> roots;
    std::uint64_t next_sibling_order = 1;
    std::uint64_t parent_changes = 0;  // set_parent calls that changed a parent
    std::size_t live_objects = 0;
    std::unordered_map<std::string, NamedObjects, NameHash, std::equal_to<>> name_index;

    std::vector<ComponentSlot> component_slots;
    std::vector<std::uint32_t> free_component_slots;
    std::vector<Component*> component_order;  // creation order; null where removed
    std::unordered_map<const TypeInfo*, std::vector<Component*>> by_type;
    std::size_t removed_in_order = 0;
    std::vector<ComponentId> pending_start;

    std::vector<RunningSequence> sequences;
    std::vector<DelayedCall> delayed;
    std::uint64_t delayed_order = 0;

    std::mutex posted_mutex;
    std::vector<std::function<void()>> posted;

    std::vector<ObjectId> doomed_objects;
    std::vector<ComponentId> doomed_components;
    std::string scene_name;
    std::optional<std::string> pending_scene;
    // Fault lines logged since the last scene came in (log_once).
    std::unordered_set<std::string> reported;
    std::vector<std::function<void(const std::string&)>> scene_loaded_hooks;

    float delta_time = 0;
    double time = 0;
    double real_time = 0;
    std::uint64_t frame = 0;
};

}  // namespace candy
