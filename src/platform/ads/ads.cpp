#include "platform/ads/ads.hpp"

#include "platform/runtime/world.hpp"

namespace candy::ads {

Providers& providers(const World& world)
{
    Providers* p = world.services().find<Providers>();
    if (!p) throw SceneError("no ad providers are installed");
    return *p;
}

}  // namespace candy::ads
