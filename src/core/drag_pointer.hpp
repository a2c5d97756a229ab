// Where the pointer is in the world, as the stages' drag handlers and the bite object read it:
// through the scene's main camera, at `depth` from its near plane.
#pragma once

#include "platform/input/input.hpp"
#include "platform/runtime/world.hpp"

#include <string>

namespace drag_pointer {

inline candy::Input& input_of(const candy::World& world)
{
    return world.services().get<candy::Input>();
}

// A scene without a camera is a scene-content error; `what` finishes its sentence
// ("the scene has no main camera to <what>").
inline candy::Vec3 pointer_in_world(const candy::World& world, float depth, const std::string& what)
{
    candy::Camera* camera = candy::main_camera(world);
    if (!camera) throw candy::SceneError("the scene has no main camera to " + what);
    return camera->screen_to_world(input_of(world).state().pointer, depth);
}

}  // namespace drag_pointer
