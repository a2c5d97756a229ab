/*
 * Resets "load" at start, then each update leaves the wait and the scene change to
 * stage::leave_when_loaded.
 */
#include "core/splash_screen.hpp"

#include "core/stage.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"

using namespace candy;

void SplashScreen::on_start()
{
    world().services().get<Store>().set_int("load", 0);
}

void SplashScreen::on_update()
{
    stage::leave_when_loaded(world(), "mainpage");
}
