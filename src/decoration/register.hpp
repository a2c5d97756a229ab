#pragma once

#include "platform/runtime/reflect.hpp"

// Adds the decoration stage's component types.
void register_decoration_components(candy::ComponentRegistry& r);
