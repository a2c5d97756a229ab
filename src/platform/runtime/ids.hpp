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

}  // namespace candy
