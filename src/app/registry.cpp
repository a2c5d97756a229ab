/*
 * Fills one registry with the input, render and audio components in every build, then with those
 * of each game module whose CANDY_HAS_ switch is nonzero.
 */
#include "app/registry.hpp"

#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/render/render.hpp"

#if CANDY_HAS_CORE
#include "core/register.hpp"
#endif
#if CANDY_HAS_ADS
#include "ads/register.hpp"
#endif
#if CANDY_HAS_KITCHEN
#include "kitchen/register.hpp"
#endif
#if CANDY_HAS_MOULD
#include "mould/register.hpp"
#endif
#if CANDY_HAS_DECORATION
#include "decoration/register.hpp"
#endif

namespace candy {

void register_all_components(ComponentRegistry& registry)
{
    register_input_components(registry);
    register_render_components(registry);
    register_audio_components(registry);
#if CANDY_HAS_CORE
    // An undefined CANDY_HAS_ macro counts as 0 in #if, so a build without it needs neither the
    // module's header nor its register function.
    register_core_components(registry);
#endif
#if CANDY_HAS_ADS
    register_ads_components(registry);
#endif
#if CANDY_HAS_KITCHEN
    register_kitchen_components(registry);
#endif
#if CANDY_HAS_MOULD
    register_mould_components(registry);
#endif
#if CANDY_HAS_DECORATION
    register_decoration_components(registry);
#endif
}

}  // namespace candy
