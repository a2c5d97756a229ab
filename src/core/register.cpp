#include "core/register.hpp"

#include "core/BgSoundScript.hpp"
#include "core/GiftStickers.hpp"
#include "core/Hint.hpp"
#include "core/SpriteButton.hpp"
#include "core/exit_script.hpp"
#include "core/loading.hpp"
#include "core/mainscript.hpp"
#include "core/parentscorner.hpp"
#include "core/splash.hpp"

void register_core_components(candy::ComponentRegistry& registry)
{
    registry.add<SpriteButton>();
    registry.add<Hint>();
    registry.add<loading>();
    registry.add<splash>();
    registry.add<mainscript>();
    registry.add<BgSoundScript>();
    registry.add<exit_script>();
    registry.add<parentscorner>();
    registry.add<GiftStickers>();
}
