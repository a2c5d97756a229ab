// Ids of the world's objects and components, and the references that may be kept across
// frames: what a header needs to hold on to an object or a component without knowing either.
#pragma once

#include <cstdint>

namespace candy {

class World;
class GameObject;
class Component;

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(ObjectId, ObjectId) = default;
};

struct ComponentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live component
    friend bool operator==(ComponentId, ComponentId) = default;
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

// A reference to a component that reads as null once its removal is asked for (its slot's
// generation moves on when it is destroyed at the end of the frame).
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(World* world, ComponentId id) : world_(world), id_(id) {}
    explicit ComponentRef(Component* component);
    Component* get() const;
    template <class T>
    T* as() const
    {
        return dynamic_cast<T*>(get());
    }
    explicit operator bool() const { return get() != nullptr; }
    ComponentId id() const { return id_; }

private:
    World* world_ = nullptr;
    ComponentId id_;
};

}  // namespace candy
