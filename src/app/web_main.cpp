// The candy game in a web browser: the same components, scenes and frame order as the native
// game, with the page as its window. Built only with Emscripten.
#include "app/game.hpp"
#include "platform/backend/web/web_backend.hpp"

#include <emscripten.h>

#include <iostream>

int main()
{
    try {
        candy::GameSetup setup;
        setup.assets = candy::kWebAssetsDir;
        setup.data_dir = candy::kWebDataDir;
        // The page has no --ads option: ads fill after the simulation's usual latency.
        auto engine = candy::make_game(setup);
        engine->start(candy::kFirstScene);
        candy::run_web(std::move(engine));
    } catch (const std::exception& e) {
        std::cerr << "candy: " << e.what() << '\n';
        EM_ASM({ document.body.classList.add('failed'); });
        return 1;
    }
    return 0;
}
