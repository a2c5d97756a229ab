/*
 * Declares the one call that adds the core components to a registry.
 */
#pragma once

#include "platform/runtime/world.hpp"

void register_core_components(candy::ComponentRegistry& registry);
