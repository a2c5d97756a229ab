// The candy game in a web browser: the same components, scenes and frame order as the native
// game, with the page as its window. Built only with Emscripten.
#include "app/game.hpp"
#include "core/panels.hpp"
#include "platform/audio/synth.hpp"
#include "platform/backend/web/web_backend.hpp"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The page's address may name the scene to start at ("?scene=decoration"), as the native
// program's --scene does: only a plain name of one of the game's own scene files is taken.
std::string first_scene()
{
    std::string asked = candy::page_scene();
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

// The start in steps, each a task of its own with the page free in between (a phone's browser
// counts a long task as the page not answering): the art's sizes, the sound definitions, the
// engine, the first scene; then the frame loop. A step that fails shows the page's message.
struct Start {
    candy::GameSetup setup;
    std::unique_ptr<candy::Engine> engine;
    int step = 0;
};

void fail(const std::exception& e)
{
    std::cerr << "candy: " << e.what() << '\n';
    candy::show_start_failed();
}

void next_step(Start* start)
{
    try {
        candy::GameSetup& setup = start->setup;
        switch (start->step++) {
            case 0:
                setup.engine.art = candy::ArtLibrary(setup.engine.asset_source);
                break;
            case 1:
                setup.engine.sounds = std::make_shared<candy::audio::SoundBank>(
                    candy::audio::SoundBank::load(*setup.engine.asset_source));
                break;
            case 2:
                start->engine = candy::make_game(std::move(setup));
                // Behind the gate, a candy kept goes to the browser's share sheet or a download.
                candy::picture_shelf(*start->engine).set_saver([](const candy::Album::Picture& p) {
                    candy::share_picture(p.file, p.name);
                });
                start->engine->set_preferred_languages(candy::page_languages());
                break;
            default:
                start->engine->start(first_scene());
                candy::run_web(std::move(start->engine));
                delete start;
                return;
        }
    } catch (const std::exception& e) {
        fail(e);
        delete start;
        return;
    }
    candy::in_next_task([start] { next_step(start); });
}

}  // namespace

int main()
{
    auto* start = new Start;
    start->setup.engine.assets = candy::kWebAssetsDir;
    // The preloaded files, the art listed by the build (its SVGs are in the painters' pack).
    start->setup.engine.asset_source =
        std::make_shared<candy::FolderAssets>(candy::kWebAssetsDir, candy::kWebArtSizes);
    start->setup.engine.data_dir = candy::kWebDataDir;
    // The page has no --ads option: ads fill after the simulation's usual latency.
    next_step(start);
    return 0;
}
