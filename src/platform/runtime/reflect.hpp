// Reflection: the fields and operations a component type publishes by name, which scene files
// set and call, the dump writes and `candy --check-scenes` checks. A type says them in its
// `reflect`:
//
//   struct Oven : Component {
//       static constexpr const char* kTypeName = "Oven";
//       static void reflect(Reflect<Oven>& r)
//       {
//           r.field("heat", &Oven::heat, {0, 1}).op("open", &Oven::open);
//       }
//       float heat = 0;
//       void open();
//   };
#pragma once

#include "platform/runtime/ids.hpp"
#include "platform/runtime/math.hpp"
#include "platform/runtime/sequence.hpp"

// Only the JSON type's name: a component's unit does not parse the JSON library unless it
// builds or reads values itself (json_file.hpp, math_json.hpp).
#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace candy {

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

// [SECTION] Fields and operations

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

// Starts the sequence an operation returned, owned by the component it was called on (what
// `World::start_sequence` does, for a reflected operation that does not see the world).
void start_sequence(Component& owner, Sequence sequence);

// [SECTION] Types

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
            start_sequence(c, f(static_cast<T&>(c), a));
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
