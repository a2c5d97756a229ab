/*
 * Tests a point against a fixed rectangle and, inside it, plays the eating sound and leaves a copy
 * of the scene's mask there; a missing object raises SceneError.
 */
#include "decoration/bite_marks.hpp"

#include "core/stage.hpp"
#include "platform/runtime/world.hpp"

namespace {

candy::GameObject& find(candy::World& world, const char* name)
{
    candy::GameObject* o = world.find(name);
    if (!o) throw candy::SceneError(std::string("no active object \"") + name + "\" to bite with");
    return *o;
}

}  // namespace

void BiteMarks::bite_at(float x, float y)
{
    world_.log("Rect Start");
    // Every bound is strict: (0, -1) bites, (0, 0) does not.
    if (y > -1.91f && x < 2.4f && x > -2.4f && y < 0) {
        stage::play(find(world_, "eatingsound"));
        candy::GameObject& copy = world_.instantiate(find(world_, "DepthMask"), {x, y, 0});
        copy.set_local_rotation({0, 0, 0});
        world_.log("In To The Rect Start");
    }
    world_.log("Rect End");
}
