#include "decoration/Drag1.hpp"

#include "core/DragClamp.hpp"
#include "platform/input/input.hpp"

using candy::Vec3;

namespace {

candy::Input& input_of(const candy::World& world) { return world.services().get<candy::Input>(); }

}  // namespace

Vec3 Drag1::pointer_in_world() const
{
    candy::Camera* camera = candy::main_camera(world());
    if (!camera)
        throw candy::SceneError("the scene has no main camera to drag \"" + object().name() +
                                "\" through");
    return camera->screen_to_world(input_of(world()).state().pointer, screenPoint.z);
}

void Drag1::on_press()
{
    Vec3 p = object().position();
    offset = p - pointer_in_world();
    input_of(world()).set_cursor_visible(false);
    ActionDownEvent.raise();
}

void Drag1::on_drag()
{
    object().set_position(pointer_in_world() + offset);
    ActionMoveEvent.raise();
    clamp_by_tag(object());
}

void Drag1::on_release()
{
    input_of(world()).set_cursor_visible(true);
    ActionUpEvent.raise();
}
