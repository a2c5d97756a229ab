// The program's way to the SDL side: the module is opened the first time a window, a
// screenshot or a picture is asked for, never at start (see platform/backend/sdl/sdl_module.hpp).
#include "platform/backend/sdl/sdl_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace candy {

namespace {

constexpr const char* kModule = "candy_sdl.so";

// Beside the program where it was built; where it was installed, CANDY_INSTALLED_SDL_MODULE
// from the program's folder (bin/../lib/candy/).
std::filesystem::path module_path()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return kModule;  // found on the loader's own path
    const std::filesystem::path dir = exe.parent_path();
    std::filesystem::path beside = dir / kModule;
    if (std::filesystem::exists(beside, ec)) return beside;
    return (dir / CANDY_INSTALLED_SDL_MODULE).lexically_normal();
}

const SdlEntryPoints& load()
{
    const std::filesystem::path path = module_path();
    // Names are bound as they are first called (binding all of SDL's libraries at once costs
    // a screenshot run some milliseconds); the test command loads it with LD_BIND_NOW=1, so
    // that a name the program lacks fails there, at load.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load the window and picture module " + path.string() +
                                 " (" + (why ? why : "?") + ")");
    }
    using Entry = const SdlEntryPoints* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "candy_sdl_entry_points"));
    const SdlEntryPoints* entries = entry ? entry() : nullptr;
    if (!entries || entries->version != SdlEntryPoints::kVersion)
        throw std::runtime_error(path.string() + " is not this build's window and picture module");
    // Kept loaded until the process ends: its code runs until then.
    return *entries;
}

const SdlEntryPoints& entry_points()
{
    // Opened once; a failure is not cached, so that each caller hears why.
    static const SdlEntryPoints* loaded = nullptr;
    if (!loaded) loaded = &load();
    return *loaded;
}

}  // namespace

int run_window(Engine& engine, const WindowOptions& options)
{
    return entry_points().run_window(engine, options);
}

ScreenshotWriter sdl_screenshot_writer(ArtNote note)
{
    auto writer = std::make_shared<ScreenshotWriter>();
    return [writer, note = std::move(note)](const DrawList& list, int width, int height,
                                            const std::filesystem::path& file,
                                            const ArtLibrary& art, std::string& error) {
        if (!*writer) {
            try {
                *writer = entry_points().screenshot_writer(note);
            } catch (const std::exception& e) {
                error = e.what();
                return false;
            }
        }
        return (*writer)(list, width, height, file, art, error);
    };
}

PicturePainter sdl_picture_painter(ArtNote note)
{
    auto painter = std::make_shared<PicturePainter>();
    return [painter, note = std::move(note)](const PictureFrame& frame, const ArtLibrary& art,
                                             std::vector<std::uint8_t>& png, std::string& error) {
        if (!*painter) {
            try {
                *painter = entry_points().picture_painter(note);
            } catch (const std::exception& e) {
                error = e.what();
                return false;
            }
        }
        return (*painter)(frame, art, png, error);
    };
}

}  // namespace candy
