#include "decoration/bite_area.hpp"

#include "core/drag_pointer.hpp"

using drag_pointer::input_of;

void EatScript::reflect(candy::Reflect<EatScript>& r)
{
    r.field("screenPoint", &EatScript::screenPoint)
        .field("offset", &EatScript::offset)
        .check(&EatScript::check);
}

void EatScript::on_create()
{
    fsScript = std::make_unique<FinalScene>(world());
}

void EatScript::on_press()
{
    offset = drag_pointer::pointer_in_world(world(), screenPoint.z, "bite through");
    fsScript->AddMask(offset.x, offset.y);
    input_of(world()).set_cursor_visible(false);
    ActionDownEvent.raise();
}

// The press hides the mouse pointer; without this it would stay hidden for the rest of the
// game once the player had taken a bite with a mouse.
void EatScript::on_release()
{
    input_of(world()).set_cursor_visible(true);
}

void EatScript::check(const EatScript& self, candy::SceneCheck& s)
{
    if (!self.object().get<candy::BoxCollider>())
        s.problem("\"" + self.object().name() + "\" has EatScript but no BoxCollider for presses");
    s.sound("eatingsound");
    s.object("DepthMask");
}
