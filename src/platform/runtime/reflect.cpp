// Component types by name: their fields and operations, and the registry of a game's types.
#include "platform/runtime/reflect.hpp"

namespace candy {

// [SECTION] Type information

const FieldInfo* TypeInfo::field(std::string_view n) const
{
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

}  // namespace candy
