#include "core/background_music.hpp"

void BgSoundScript::on_start()
{
    world().keep_across_loads(object());
}
