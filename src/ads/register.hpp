#pragma once

#include "platform/runtime/fwd.hpp"

// Adds the ad components: the facade, the manager and the rewarded-video button.
void register_ads_components(candy::ComponentRegistry& r);
