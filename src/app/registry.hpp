#pragma once

#include "platform/runtime/world.hpp"

namespace candy {

// Every component type the game's scenes may name: the platform's and the game's.
void register_all_components(ComponentRegistry& registry);

}  // namespace candy
