/*
 * Registers the kitchen's three component types with the registry the caller passes in.
 */
#include "kitchen/register.hpp"

#include "kitchen/kitchen_drag.hpp"
#include "kitchen/kitchen_stage.hpp"
#include "kitchen/pan_mixture.hpp"

void register_kitchen_components(candy::ComponentRegistry& r)
{
    r.add<KitchenStage>();
    r.add<KitchenDrag>();
    r.add<PanMixture>();
}
