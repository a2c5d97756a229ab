// The game put together, once, for every way it runs: the window and headless program
// (main.cpp), the web page (web_main.cpp) and the tests' fixture. Every component type is
// registered, the engine is made on the asset folder, and the ad simulation is installed.
#pragma once

#include "platform/engine/engine.hpp"
#include "platform/runtime/json_file.hpp"

#include <memory>
#include <optional>

namespace candy {

class Headless;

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

}  // namespace candy
