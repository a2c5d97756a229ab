/*
 * Polls the store's "load" value every update and opens the main page once it reads 1.
 */
#include "core/splash.hpp"

#include "platform/store/store.hpp"

using namespace candy;

void splash::on_start()
{
    world().services().get<Store>().set_int("load", 0);
}

void splash::on_update()
{
    Store& store = world().services().get<Store>();
    if (store.get_int("load") == 1) {
        // Cleared before leaving, so the same 1 cannot trigger a second hand-over.
        store.set_int("load", 0);
        world().load_scene("mainpage");
    }
}
