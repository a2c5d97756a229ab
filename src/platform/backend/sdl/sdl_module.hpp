// The SDL side of the native program (window, sound device, software painting) as a module of
// its own, loaded only when it is first needed: a headless run that takes no screenshot and
// paints no picture never maps SDL, its image, font and sound libraries or theirs (some
// eighty shared libraries, most of a headless start's time).
//
// The module (candy_sdl.so) resolves the game's own functions against the program that loads
// it, so both must come from one build. Plain C++: this header includes no SDL.
#pragma once

#include "platform/backend/sdl/sdl_backend.hpp"

namespace candy {

struct SdlEntryPoints {
    // Bumped whenever this table changes, so that a stale module is refused, not called.
    static constexpr int kVersion = 2;
    int version = kVersion;
    int (*run_window)(Engine&, const WindowOptions&) = nullptr;
    ScreenshotWriter (*screenshot_writer)(ArtNote) = nullptr;
    PicturePainter (*picture_painter)(ArtNote) = nullptr;
};

}  // namespace candy

// The module's one exported name: its table of entry points.
extern "C" const candy::SdlEntryPoints* candy_sdl_entry_points();
