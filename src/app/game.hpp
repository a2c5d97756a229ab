// The game put together, once, for every way it runs: the window and headless program
// (main.cpp), the web page (web_main.cpp) and the tests' fixture. Every component type is
// registered, the engine is made on the asset folder, and the ad simulation is installed (in a
// build with ads).
#pragma once

#include "platform/backend/headless/fwd.hpp"
#include "platform/engine/engine.hpp"
#include "platform/runtime/json_file.hpp"

#include <memory>
#include <optional>

namespace candy {

// The scene a player's game begins with. Its persistent objects (the music, the ads) live on
// through every later scene.
inline constexpr const char* kFirstScene = "splash";

// Every component type the game's scenes may name: the platform's and the game's.
void register_all_components(ComponentRegistry& registry);
// The same, filled once for the life of the program.
const ComponentRegistry& game_registry();

struct GameSetup {
    // What the engine is made with; make_game gives it the game's registry. The program runs a
    // frame of kFirstScene before a later scene (see EngineOptions); a test may start one alone.
    EngineOptions engine{.first_scene = kFirstScene};
    // The ad simulation's configuration, read with its places so that its errors name them
    // (--ads FILE); none: every default.
    std::optional<JsonDoc> ads;
    // The grown-up gate's sums; none: a new series each run.
    std::optional<unsigned> gate_seed;
};

// Throws InputError for a bad asset folder, log file, sound definitions or ad configuration.
std::unique_ptr<Engine> make_game(GameSetup setup);

// Scripted "reachability" and "ads" events go on to the ad simulation, "gate" events to the
// grown-up gate.
void connect_script_events(Headless& headless, Engine& engine);

// [SECTION] The ads this build plays with: the simulated networks (ads_simulated.cpp) or, built
// with -DCANDY_ADS=OFF, none at all (ads_none.cpp: no network, no banner, no full-screen ad).

// Installs the ad simulation on the engine with this configuration; nothing without ads.
void install_ads(Engine& engine, const JsonDoc& config);
// Checks an ad configuration (--ads FILE) whole: throws InputError naming the key, or, in a
// build without ads, saying it has none.
void check_ads_config(const JsonDoc& config);
// A script's {"ads": ...} or {"reachability": ...} event, whole; a malformed one, or any in a
// build without ads, is a line in the log.
void ads_script_event(Engine& engine, const nlohmann::json& event);
// The banners on the screen now, as the dump lists them ("ads.banners"); none without ads.
nlohmann::json banners_shown(Engine& engine);

}  // namespace candy
