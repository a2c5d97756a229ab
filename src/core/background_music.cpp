/*
 * Registers its whole object, not just itself, to outlive scene loads.
 */
#include "core/background_music.hpp"

#include "platform/runtime/world.hpp"

void BackgroundMusic::on_start()
{
    world().keep_across_loads(object());
}
