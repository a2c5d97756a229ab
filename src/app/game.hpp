// The game put together, once, for every way it runs: the window and headless program
// (main.cpp), the web page (web_main.cpp) and the tests' fixture. Every component type is
// registered, the engine is made on the asset folder, and the ad simulation is installed.
#pragma once

#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace candy {

// The scene a player's game begins with. Its persistent objects (the music, the ads) live on
// through every later scene.
inline constexpr const char* kFirstScene = "splash";

// Every component type the game's scenes may name: the platform's and the game's.
void register_all_components(ComponentRegistry& registry);
// The same, filled once for the life of the program.
const ComponentRegistry& game_registry();

struct GameSetup {
    std::filesystem::path assets;                   // scenes/, art/, sounds/
    std::optional<std::filesystem::path> data_dir;  // none: settings in memory only
    std::optional<std::filesystem::path> log_file;
    bool echo_log = true;
    nlohmann::json ads = nlohmann::json::object();  // the ad simulation's configuration
    std::optional<JsonDoc> ads_file;  // or one read from a file: its errors name their place
    // Run a frame of this scene before a later one is started (see EngineOptions). The
    // program passes kFirstScene; a test may start a scene alone.
    std::string first_scene = kFirstScene;
    std::optional<unsigned> gate_seed;  // the grown-up gate's sums; none: a new series each run
    // The screen in pixels (headless runs may play any phone's shape).
    int screen_width = kReferenceWidth;
    int screen_height = kReferenceHeight;
    SafeInsets safe_insets;  // what a phone's notch and home bar take of it, in its pixels
    // Read beforehand, else from `assets` (see EngineOptions).
    std::optional<ArtLibrary> art;
    std::shared_ptr<const audio::SoundBank> sounds;
};

// Throws InputError for a bad asset folder, log file, sound definitions or ad configuration.
std::unique_ptr<Engine> make_game(GameSetup setup);

// Scripted "reachability" and "ads" events go on to the ad simulation.
void connect_script_events(Headless& headless, Engine& engine);

}  // namespace candy
