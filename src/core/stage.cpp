/*
 * Thin calls that stages make on a scene object's components, on tweens and on the world; nothing
 * is kept here, and the one piece of shared state is the store's "load" flag.
 */
#include "core/stage.hpp"

#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/render/particles.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"
#include "platform/tween/tween.hpp"

namespace stage {

void play(candy::GameObject& o)
{
    o.require<candy::AudioSource>().play();
}

void stop(candy::GameObject& o)
{
    o.require<candy::AudioSource>().stop();
}

void sparkle(candy::GameObject& o)
{
    o.require<candy::ParticleSystem>().play();
}

void scale_to(candy::GameObject& o, candy::Vec3 to)
{
    candy::tween_scale(o, {.to = to});
}

void pulse(candy::GameObject& o, float size)
{
    candy::tween_scale(o, {.to = {size, size, 1}, .loop = candy::Loop::PingPong});
}

void leave_when_loaded(candy::World& world, const char* next)
{
    candy::Store& store = world.services().get<candy::Store>();
    if (store.get_int("load") != 1) return;
    // Cleared before the scene changes: left at 1, the flag would make the next stage that polls
    // it leave at once.
    store.set_int("load", 0);
    world.load_scene(next);
}

void leave_on_back(candy::World& world, const char* back)
{
    if (world.services().get<candy::Input>().state().back_held) world.load_scene(back);
}

}  // namespace stage
