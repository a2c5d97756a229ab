// A scene file read, checked and built with the platform's components.
#include "fuzz_dir.hpp"
#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/render/render.hpp"
#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once and kept for all runs, as is the asset folder below; each world only gets a
    // pointer to them.
    static candy::ComponentRegistry registry = [] {
        candy::ComponentRegistry r;
        candy::register_input_components(r);
        candy::register_render_components(r);
        candy::register_audio_components(r);
        return r;
    }();
    static const candy::FolderAssets assets(candy::fuzz::own_folder());
    const auto folder = candy::fuzz::own_folder() / "scenes";
    std::filesystem::create_directories(folder);
    // The same file is overwritten on each run, before the world loads it by name.
    candy::fuzz::write(folder / "fuzz.json", data, size);
    candy::World world;
    world.set_registry(&registry);
    world.set_assets(&assets);
    world.set_log_sink([](std::string_view) {});
    // These two errors are how a bad scene is turned down. Any other exception leaves the function
    // and ends the run as a failure.
    try {
        world.load_scene_now("fuzz");
    } catch (const candy::InputError&) {
    } catch (const candy::SceneError&) {
    }
    return 0;
}
