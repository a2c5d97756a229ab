/*
 * Adds the module's concrete component types to the given registry, one call for each type; the
 * base `Renderer` is not registered itself.
 */
#include "platform/render/render.hpp"

#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"

namespace candy {

void register_render_components(ComponentRegistry& registry)
{
    registry.add<SpriteRenderer>();
    registry.add<MeshRenderer>();
    registry.add<SpriteMask>();
    registry.add<ParticleSystem>();
    registry.add<UIImage>();
    registry.add<UIText>();
    registry.add<UIButton>();
}

}  // namespace candy
