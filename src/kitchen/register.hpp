#pragma once

#include "platform/runtime/reflect.hpp"

// Adds the kitchen stage's component types.
void register_kitchen_components(candy::ComponentRegistry& r);
