#include "core/background_music.hpp"

void BackgroundMusic::on_start()
{
    world().keep_across_loads(object());
}
