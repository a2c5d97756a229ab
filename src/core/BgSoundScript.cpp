/*
 * On start, has the world keep the whole owning object.
 */
#include "core/BgSoundScript.hpp"

void BgSoundScript::on_start()
{
    world().keep_across_loads(object());
}
