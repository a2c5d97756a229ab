#pragma once

#include "platform/runtime/fwd.hpp"

// Adds the kitchen stage's component types.
void register_kitchen_components(candy::ComponentRegistry& r);
