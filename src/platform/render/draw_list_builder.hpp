// Frame step 8: the draw list a backend draws, built from the world's drawing components.
#pragma once

#include "platform/render/draw_list.hpp"
#include "platform/runtime/fwd.hpp"

namespace candy {

// The second form reuses `into`'s storage: a frame like the last allocates nothing.
DrawList build_draw_list(const World& world);
void build_draw_list(const World& world, DrawList& into);

}  // namespace candy
