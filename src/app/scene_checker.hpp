// `candy --check-scenes`: loads every scene under assets/scenes and reports, one line each,
// every object, tag, sprite, sound and operation that its components ask for and it lacks.
#pragma once

#include "platform/runtime/fwd.hpp"

#include <filesystem>
#include <ostream>

namespace candy {

// Returns 0 when every scene is complete, 1 when anything is missing (or a file is bad).
int check_scenes(const std::filesystem::path& assets, const ComponentRegistry& registry,
                 std::ostream& out);

}  // namespace candy
