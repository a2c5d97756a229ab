// game_replay: the whole game as a player plays it, splash to home, replayed headless from the
// recorded playthrough in bench/playthrough/ (its taps and drags, with ads that fill and show).
//
//   game_replay                  prints "x_real_time=<game seconds run per second of wall time>",
//                                timed from the engine's creation to the last frame, and
//                                "exit_ms=<milliseconds>": the game's end after it, mostly the
//                                wait for the settings' last writes to reach the disk
//   game_replay --digest FILE    writes one line a frame: the frame number and a 64-bit digest
//                                of the game's whole state (the dump) after it; two builds that
//                                play the game the same way write the same file
//
// --frames N changes the length (default 4,768 frames: the playthrough and a little of the
// main page after it).
#include "app/game.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The state with the settings folder's name taken out: it differs from run to run.
std::string without(std::string text, const std::string& part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.replace(at, part.size(), "DATA");
    return text;
}

int run(int argc, char** argv)
{
    std::optional<std::filesystem::path> digest_file;
    std::uint64_t frames = 4768;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--digest" && i + 1 < argc) {
            digest_file = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: game_replay [--digest FILE] [--frames N]\n");
            return 2;
        }
    }
    const std::filesystem::path recording = CANDY_PLAYTHROUGH_DIR;
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("candy_game_replay_" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);

    const auto start = std::chrono::steady_clock::now();
    candy::GameSetup setup;
    setup.engine.assets = CANDY_ASSETS_DIR;
    setup.engine.data_dir = data;
    setup.engine.echo_log = false;
    setup.ads = candy::JsonDoc::read_file(recording / "ads.json");
    auto engine = candy::make_game(setup);
    candy::Headless headless(*engine);
    candy::connect_script_events(headless, *engine);
    headless.schedule(candy::parse_input_script(recording / "script.json"));
    engine->start(candy::kFirstScene);

    std::ofstream digests;
    if (digest_file) digests.open(*digest_file, std::ios::binary | std::ios::trunc);
    for (std::uint64_t i = 0; i < frames && !engine->system().quit_requested(); ++i) {
        headless.step();
        if (digest_file) {
            char line[48];
            std::snprintf(line, sizeof line, "%llu %016llx\n",
                          static_cast<unsigned long long>(engine->world().frame_count()),
                          static_cast<unsigned long long>(
                              fnv1a(without(engine->dump().dump(), data.string()))));
            digests << line;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    const std::string scene = engine->world().scene_name();
    engine.reset();
    const auto ended = std::chrono::steady_clock::now();
    std::filesystem::remove_all(data);

    if (scene != "mainpage") {
        std::fprintf(stderr, "game_replay: the playthrough ended in \"%s\", not at home\n",
                     scene.c_str());
        return 1;
    }
    if (!digest_file) {
        const double wall = std::chrono::duration<double>(end - start).count();
        std::printf("x_real_time=%.1f\n", static_cast<double>(frames) * headless.dt() / wall);
        std::printf("exit_ms=%.2f\n",
                    std::chrono::duration<double, std::milli>(ended - end).count());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "game_replay: %s\n", e.what());
        return 1;
    }
}
