// The module's entry: the SDL backend's three ways in, for the program that loaded it.
#include "platform/backend/sdl/sdl_module.hpp"

extern "C" __attribute__((visibility("default"))) const candy::SdlEntryPoints*
candy_sdl_entry_points()
{
    static const candy::SdlEntryPoints entries{.version = candy::SdlEntryPoints::kVersion,
                                               .run_window = &candy::run_window,
                                               .screenshot_writer = &candy::sdl_screenshot_writer,
                                               .picture_painter = &candy::sdl_picture_painter};
    return &entries;
}
