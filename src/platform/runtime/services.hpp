// The world's services (`World::services`), found by their type.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace candy {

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

}  // namespace candy
