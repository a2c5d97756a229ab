// The module's entry: the SDL backend's three ways in, for the program that loaded it.
#include "platform/backend/sdl/sdl_module.hpp"

extern "C" __attribute__((visibility("default"))) const candy::SdlSide* candy_sdl_side()
{
    static const candy::SdlSide side{.version = candy::SdlSide::kVersion,
                                     .run_window = &candy::run_window,
                                     .screenshot_writer = &candy::sdl_screenshot_writer,
                                     .picture_painter = &candy::sdl_picture_painter};
    return &side;
}
