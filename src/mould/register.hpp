#pragma once

#include "platform/runtime/reflect.hpp"

// Adds the mould stage's component types.
void register_mould_components(candy::ComponentRegistry& r);
