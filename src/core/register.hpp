/*
 * Declares the single entry point for registering the core components.
 */
#pragma once

#include "platform/runtime/fwd.hpp"

void register_core_components(candy::ComponentRegistry& registry);
