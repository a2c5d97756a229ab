// The game in a window: SDL2 window, GPU drawing, mouse and touch, sound through the mixer.
// Also the software-rendered screenshots of the headless backend. This header is plain C++:
// only the backend's own sources include SDL.
#pragma once

#include "platform/backend/headless/headless.hpp"
#include "platform/engine/fwd.hpp"
#include "platform/render/picture.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace candy {

struct WindowOptions {
    int width = 540;  // window points; the game is portrait 9:16 and letterboxed in any shape
    int height = 960;
    bool fullscreen = false;
    // A phone or a tablet, whose window is its whole screen: held sideways, it shows the picture
    // asking for it to be turned upright. None: as the platform says (Android and iOS are).
    std::optional<bool> handheld;
    // Loaded once the window and the sound device are ready, so that a scene's music starts
    // on the device. Empty: the engine has started its scene already.
    std::string scene;
};

// Runs the game in a window until it is closed or the game quits. Returns the exit code:
// 0 on close/quit, 1 (after one line on stderr suggesting --headless) when no display.
// A scene that cannot be loaded throws InputError, as Engine::start does.
int run_window(Engine& engine, const WindowOptions& options);

// SDL's folder for this app's own data (SDL_GetPrefPath with no organisation), made if missing;
// none when SDL cannot say (no HOME). On Linux it is desktop_data_folder(app)'s, but for an
// XDG_DATA_HOME set empty.
std::optional<std::filesystem::path> sdl_pref_path(const char* app);

// What a painter tells once of the art it draws (a sprite missing, a drawing refused).
using ArtNote = std::function<void(const std::string&)>;

// Software-rendered screenshots of a draw list, for the headless backend (no display needed).
ScreenshotWriter sdl_screenshot_writer(ArtNote note = {});
// Software-painted pictures of a part of the world (the candies kept), window or not.
PicturePainter sdl_picture_painter(ArtNote note = {});

}  // namespace candy
