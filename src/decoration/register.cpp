/*
 * Hands the three component classes of the decoration stage to the caller's registry.
 */
#include "decoration/register.hpp"

#include "decoration/Drag1.hpp"
#include "decoration/EatScript.hpp"
#include "decoration/decorationscript.hpp"

void register_decoration_components(candy::ComponentRegistry& r)
{
    r.add<decorationscript>();
    r.add<Drag1>();
    r.add<EatScript>();
}
