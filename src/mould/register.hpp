#pragma once

#include "platform/runtime/fwd.hpp"

// Adds the mould stage's component types.
void register_mould_components(candy::ComponentRegistry& r);
