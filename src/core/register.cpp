/*
 * Adds the core components to the registry the caller passes in; a new one needs its header
 * included here and its own add line below.
 */
#include "core/register.hpp"

#include "core/background_music.hpp"
#include "core/exit_dialog.hpp"
#include "core/gift_stickers.hpp"
#include "core/hint.hpp"
#include "core/loading_bar.hpp"
#include "core/main_page.hpp"
#include "core/parents_corner.hpp"
#include "core/splash_screen.hpp"
#include "core/sprite_button.hpp"

void register_core_components(candy::ComponentRegistry& registry)
{
    registry.add<SpriteButton>();
    registry.add<Hint>();
    registry.add<LoadingBar>();
    registry.add<SplashScreen>();
    registry.add<MainPage>();
    registry.add<BackgroundMusic>();
    registry.add<ExitDialog>();
    registry.add<ParentsCorner>();
    registry.add<GiftStickers>();
}
