/*
 * Adds the decoration stage, drag and bite area component types to the registry passed in.
 */
#include "decoration/register.hpp"

#include "decoration/bite_area.hpp"
#include "decoration/decoration_drag.hpp"
#include "decoration/decoration_stage.hpp"

void register_decoration_components(candy::ComponentRegistry& r)
{
    r.add<DecorationStage>();
    r.add<DecorationDrag>();
    r.add<BiteArea>();
}
