// The JSON side of reflection: how each field type of the runtime is read from a scene file
// and written to the dump. Components name their fields in reflect.hpp's terms only.
#include "platform/runtime/component.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/math_json.hpp"

#include <nlohmann/json.hpp>

#include <climits>

namespace candy {

void FieldInfo::read(Component& c, const nlohmann::json& value, const Resolve& resolve) const
{
    codec->read(at(c), value, range, resolve);
}

nlohmann::json FieldInfo::write(const Component& c) const
{
    // `at` only finds the field; writing reads it.
    return codec->write(at(const_cast<Component&>(c)));
}

namespace {

// A codec for a field type whose value converts through the JSON library's hooks (the math
// types: math_json.hpp).
template <class M>
const FieldCodec& hooked_codec()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            *static_cast<M*>(field) = j.get<M>();
        },
        [](const void* field) { return nlohmann::json(*static_cast<const M*>(field)); }};
    return kCodec;
}

}  // namespace

// Each reads strictly (json_file.hpp): no bool as a number, no fraction into an int, nothing
// beyond a float; a number field also keeps to its range.
template <>
const FieldCodec& field_codec<bool>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            *static_cast<bool*>(field) = json_bool(j);
        },
        [](const void* field) { return nlohmann::json(*static_cast<const bool*>(field)); }};
    return kCodec;
}

template <>
const FieldCodec& field_codec<int>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange& range, const Resolve&) {
            (void)json_integer(j, static_cast<long long>(range.lo < INT_MIN ? INT_MIN : range.lo),
                               static_cast<long long>(range.hi > INT_MAX ? INT_MAX : range.hi));
            *static_cast<int*>(field) = json_int(j);
        },
        [](const void* field) { return nlohmann::json(*static_cast<const int*>(field)); }};
    return kCodec;
}

template <>
const FieldCodec& field_codec<float>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange& range, const Resolve&) {
            (void)json_number(j, range.lo, range.hi);
            *static_cast<float*>(field) = json_float(j);
        },
        [](const void* field) { return nlohmann::json(*static_cast<const float*>(field)); }};
    return kCodec;
}

template <>
const FieldCodec& field_codec<std::string>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            *static_cast<std::string*>(field) = json_string(j);
        },
        [](const void* field) { return nlohmann::json(*static_cast<const std::string*>(field)); }};
    return kCodec;
}

template <>
const FieldCodec& field_codec<Vec2>()
{
    return hooked_codec<Vec2>();
}

template <>
const FieldCodec& field_codec<Vec3>()
{
    return hooked_codec<Vec3>();
}

template <>
const FieldCodec& field_codec<Color>()
{
    return hooked_codec<Color>();
}

// An object is named by its path from the root; null when there is none (or it is gone).
template <>
const FieldCodec& field_codec<ObjectRef>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve& resolve) {
            auto& v = *static_cast<ObjectRef*>(field);
            v = j.is_null() ? ObjectRef{} : resolve(json_string(j));
        },
        [](const void* field) {
            GameObject* o = static_cast<const ObjectRef*>(field)->get();
            return o ? nlohmann::json(o->path()) : nlohmann::json(nullptr);
        }};
    return kCodec;
}

template <>
const FieldCodec& field_codec<std::vector<std::string>>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            if (!j.is_array())
                throw JsonValueError("expected a list of strings, got " + json_shown(j));
            std::vector<std::string> read;
            for (const auto& s : j) read.push_back(json_string(s));
            *static_cast<std::vector<std::string>*>(field) = std::move(read);
        },
        [](const void* field) {
            return nlohmann::json(*static_cast<const std::vector<std::string>*>(field));
        }};
    return kCodec;
}

}  // namespace candy
