/*
 * Hands the kitchen's stage controller, drag handler and pan liquid to the caller's registry.
 */
#include "kitchen/register.hpp"

#include "kitchen/Drag.hpp"
#include "kitchen/PanMixture.hpp"
#include "kitchen/kitchenscript.hpp"

void register_kitchen_components(candy::ComponentRegistry& r)
{
    r.add<kitchenscript>();
    r.add<Drag>();
    r.add<PanMixture>();
}
