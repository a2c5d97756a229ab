#pragma once

#include "platform/runtime/fwd.hpp"

// Adds the decoration stage's component types.
void register_decoration_components(candy::ComponentRegistry& r);
