// The render module's components, registered by name for the scene files: the world's
// renderers (renderers.hpp), particles (particles.hpp) and the UI (ui.hpp). The art library
// is art_library.hpp, frame step 8 draw_list_builder.hpp, pictures of single objects
// picture.hpp.
#pragma once

#include "platform/runtime/fwd.hpp"

namespace candy {

void register_render_components(ComponentRegistry& registry);

}  // namespace candy
