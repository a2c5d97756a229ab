// The web backend: the browser's canvas, pointer and touch events, WebAudio and storage,
// driven by the browser's animation frames. Only built with Emscripten.
#pragma once

#include "platform/engine/fwd.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace candy {

// Where the web build keeps its files inside the page: the preloaded assets and the settings
// folder that is mirrored to the browser's storage.
inline constexpr const char* kWebAssetsDir = "/assets";
inline constexpr const char* kWebDataDir = "/data";
// The sizes of the art, listed when the page was built (see ArtLibrary).
inline constexpr const char* kWebArtSizes = "/art-sizes.txt";

// Hands the engine to the browser's frame loop and returns at once; the engine lives on for
// the life of the page.
void run_web(std::unique_ptr<Engine> engine);

// Gives a picture file to the world outside the game: the browser's share sheet where it has
// one, else a download named `name`.
void share_picture(const std::filesystem::path& file, const std::string& name);

// What the program asks of the page as it starts: the scene its address names
// ("?scene=decoration", empty when none), a task of its own once the page has had its turn (a
// phone's browser counts a long task as the page not answering), and the page's message that
// the game could not start.
std::string page_scene();
// The browser's preferred languages, most wanted first (navigator.languages).
std::vector<std::string> page_languages();
void in_next_task(std::function<void()> task);
void show_start_failed();

}  // namespace candy
