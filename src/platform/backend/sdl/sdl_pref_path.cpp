#include "platform/backend/sdl/sdl_backend.hpp"

#include <SDL.h>

namespace candy {

std::optional<std::filesystem::path> sdl_pref_path(const char* app)
{
    // No organisation: on a desktop the folder is the app's name alone, as players' data has
    // always been kept; on a phone the system gives the app its own storage whatever the names.
    char* path = SDL_GetPrefPath("", app);
    if (!path) return std::nullopt;
    std::filesystem::path out(path);
    SDL_free(path);
    return out.has_filename() ? out : out.parent_path();  // SDL's ends in a separator
}

}  // namespace candy
