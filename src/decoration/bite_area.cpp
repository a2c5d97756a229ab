#include "decoration/bite_area.hpp"

#include "core/drag_pointer.hpp"

using drag_pointer::input_of;

void BiteArea::reflect(candy::Reflect<BiteArea>& r)
{
    r.field("screenPoint", &BiteArea::screen_point)
        .field("offset", &BiteArea::offset)
        .check(&BiteArea::check);
}

void BiteArea::on_create()
{
    bite_marks = std::make_unique<BiteMarks>(world());
}

void BiteArea::on_press()
{
    offset = drag_pointer::pointer_in_world(world(), screen_point.z, "bite through");
    bite_marks->bite_at(offset.x, offset.y);
    input_of(world()).set_cursor_visible(false);
    press_event.raise();
}

// The press hides the mouse pointer; without this it would stay hidden for the rest of the
// game once the player had taken a bite with a mouse.
void BiteArea::on_release()
{
    input_of(world()).set_cursor_visible(true);
}

void BiteArea::check(const BiteArea& self, candy::SceneCheck& s)
{
    if (!self.object().get<candy::BoxCollider>())
        s.problem("\"" + self.object().name() + "\" has EatScript but no BoxCollider for presses");
    s.sound("eatingsound");
    s.object("DepthMask");
}
