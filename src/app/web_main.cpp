// The candy game in a web browser: the same components, scenes and frame order as the native
// game, with the page as its window. Built only with Emscripten.
#include "app/game.hpp"
#include "platform/backend/web/web_backend.hpp"

#include <emscripten.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The page's address may name the scene to start at ("?scene=decoration"), as the native
// program's --scene does: only a plain name of one of the game's own scene files is taken.
std::string first_scene()
{
    const std::string asked =
        emscripten_run_script_string("new URLSearchParams(location.search).get('scene') || ''");
    if (asked.empty()) return candy::kFirstScene;
    bool plain = asked.size() <= 64;
    for (char c : asked)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_');
    std::error_code ec;
    if (plain &&
        std::filesystem::is_regular_file(
            std::filesystem::path(candy::kWebAssetsDir) / "scenes" / (asked + ".json"), ec))
        return asked;
    std::cerr << "web: no scene called '" << (plain ? asked : std::string("?")) << "'; starting at "
              << candy::kFirstScene << '\n';
    return candy::kFirstScene;
}

}  // namespace

int main()
{
    try {
        candy::GameSetup setup;
        setup.assets = candy::kWebAssetsDir;
        setup.data_dir = candy::kWebDataDir;
        // The page has no --ads option: ads fill after the simulation's usual latency.
        auto engine = candy::make_game(setup);
        engine->start(first_scene());
        candy::run_web(std::move(engine));
    } catch (const std::exception& e) {
        std::cerr << "candy: " << e.what() << '\n';
        EM_ASM({ document.body.classList.add('failed'); });
        return 1;
    }
    return 0;
}
