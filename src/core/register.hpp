#pragma once

#include "platform/runtime/reflect.hpp"

void register_core_components(candy::ComponentRegistry& registry);
