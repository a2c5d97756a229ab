// The candy game: in a window, headless, or checking the scenes.
#include "app/command_line.hpp"
#include "app/game.hpp"
#include "app/scene_checker.hpp"
#include "platform/album/album.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"
#include "platform/engine/engine.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/time.hpp"
#include "platform/store/data_folder.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The asset folder, found from the program's own folder as the SDL module is: where it was
// built, the link `assets` that the build leaves beside it (to the source tree's); where it was
// installed, bin/../share/candy. The program keeps no path of the machine that built it.
std::filesystem::path default_assets_dir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : exe.parent_path();
    if (std::filesystem::is_directory(dir / "assets" / "scenes", ec)) return dir / "assets";
    return (dir / CANDY_INSTALLED_ASSETS_DIR).lexically_normal();
}

// The user's data folder. Where SDL is linked in (the one-library build, as a phone's app is),
// SDL's pref path: the app's own storage on a phone. A Linux desktop keeps its folder,
// $XDG_DATA_HOME/candy or ~/.local/share/candy, whichever way the game is built: SDL names the
// same one, except where XDG_DATA_HOME is set empty (SDL then takes the root) or HOME is unset.
std::filesystem::path default_data_dir()
{
#if defined(CANDY_ONE_LIBRARY) && (defined(__ANDROID__) || !defined(__linux__))
    if (auto pref = candy::sdl_pref_path("candy")) return *pref;
#endif
    return candy::desktop_data_folder("candy");
}

// Checked whole before the game is put together: a bad file costs nothing in the data folder.
candy::JsonDoc read_ads_config(const std::optional<std::filesystem::path>& file)
{
    if (!file) return candy::JsonDoc::parse("{}", "ads configuration");
    candy::JsonDoc doc = candy::JsonDoc::read_file(*file);
    candy::check_ads_config(doc);
    return doc;
}

// Fields hold single-precision values: shown as written (0.2, not 0.20000000298023224).
nlohmann::json tidy(nlohmann::json j)
{
    if (j.is_number_float()) {
        char text[32];
        // Seven significant digits drop the tail a float gains when widened to double:
        // 0.30000001192092896 prints as "0.3", and reading that back gives the double that dump()
        // writes as 0.3.
        std::snprintf(text, sizeof text, "%.7g", j.get<double>());
        return std::strtod(text, nullptr);
    }
    // Goes down through nested arrays and objects, changing the copy in place; integers, strings
    // and booleans come back as they were.
    if (j.is_array() || j.is_object())
        for (auto& v : j) v = tidy(v);
    return j;
}

// The reference for whoever writes scene files: each type's fields as a scene file writes them
// (with the values a component starts with) and the operations buttons and tweens may call.
int list_components(const candy::ComponentRegistry& registry, std::ostream& out)
{
    out << "Every component also takes \"enabled\" (true). Fields, then operations:\n";
    for (const std::string& name : registry.names()) {
        const candy::TypeInfo* info = registry.find(name);
        out << name << '\n';
        // A component made only to be asked for its starting values and dropped after this type. A
        // type with no create function gets its fields listed without values.
        std::unique_ptr<candy::Component> sample = info->create ? info->create() : nullptr;
        for (const auto& f : info->fields) {
            out << "  " << f.name;
            if (sample) out << " = " << tidy(f.write(*sample)).dump();
            if (f.is_reference) out << "  (an object's name or path)";
            out << '\n';
        }
        // Any arity other than 0 is shown as (int).
        for (const auto& [op, o] : info->operations)
            out << "  " << op << (o.arity ? "(int)" : "()") << (o.is_sequence ? "  sequence" : "")
                << '\n';
    }
    return 0;
}

int run(const candy::CommandLine& args)
{
    const candy::ComponentRegistry& registry = candy::game_registry();
    if (args.mode == candy::CommandLine::Mode::Components)
        return list_components(registry, std::cout);
    if (args.mode == candy::CommandLine::Mode::CheckScenes)
        return candy::check_scenes(args.assets, registry, std::cout);

    if (args.mode == candy::CommandLine::Mode::ExportCandies) {
        std::filesystem::path data = args.data_dir ? *args.data_dir : default_data_dir();
        if (candy::is_inside_folder(args.export_to, data))
            throw candy::InputError(args.export_to.string() + ": inside the data folder " +
                                    data.string() + ", where only the game writes");
        // Only read from the data folder: a game may be playing on it meanwhile.
        candy::Album album(data / "candies");
        candy::Album::Export done = album.export_to(args.export_to);
        for (const std::string& skipped : done.skipped)
            std::cerr << "candy: skipped " << skipped << '\n';
        std::cout << "copied " << done.copied << " candies from " << album.folder().string()
                  << " to " << args.export_to.string();
        if (!done.skipped.empty()) std::cout << "; " << done.skipped.size() << " skipped";
        std::cout << '\n';
        if (!done.failure.empty()) throw candy::InputError(done.failure);
        return done.skipped.empty() ? 0 : 1;
    }

    if (!std::filesystem::is_directory(args.assets / "scenes"))
        throw candy::InputError(args.assets.string() + ": no scenes folder in the asset folder");
    candy::GameSetup setup;
    setup.engine.assets = args.assets;
    setup.engine.data_dir = args.data_dir ? *args.data_dir : default_data_dir();
    setup.engine.log_file = args.log;
    setup.ads = read_ads_config(args.ads);
    setup.engine.screen_width = args.width;
    setup.engine.screen_height = args.height;
    if (args.safe_area) {
        const auto& [top, right, bottom, left] = *args.safe_area;
        setup.engine.safe_insets = {top, right, bottom, left};
    }
    std::unique_ptr<candy::Engine> game = candy::make_game(setup);
    candy::Engine& engine = *game;
    // Headless, the device says no language: English, the same on every machine, unless --lang.
    if (!args.lang.empty()) engine.set_preferred_languages({args.lang});

    // What the software painters find wrong with the art is logged, as the window's painter does.
    const candy::ArtNote to_log = [&engine](const std::string& line) { engine.log().write(line); };
    engine.set_picture_painter(candy::sdl_picture_painter(to_log));

    if (args.mode == candy::CommandLine::Mode::Window) {
        // The window loads the first scene once its sound device is in place.
        return candy::run_window(engine, {.scene = args.scene});
    }

    candy::Headless headless(engine, args.dt);
    headless.set_screenshot_writer(candy::sdl_screenshot_writer(to_log));
    candy::connect_script_events(headless, engine);
    for (const auto& output : {args.dump, args.screenshot})
        if (output)
            if (std::string refusal = headless.output_refusal(*output); !refusal.empty())
                throw candy::InputError(refusal);
    // A bad script is reported before anything runs.
    if (args.input) headless.schedule(candy::parse_input_script(*args.input));
    engine.start(args.scene);

    std::uint64_t frames = args.frames ? *args.frames : candy::whole_frames(*args.seconds, args.dt);
    for (std::uint64_t i = 0; i < frames && !engine.system().quit_requested(); ++i) headless.step();

    int code = 0;
    std::string error;
    if (args.dump && !headless.write_dump(*args.dump, error)) {
        std::cerr << error << '\n';
        code = 1;
    }
    if (args.screenshot && !headless.write_screenshot(*args.screenshot, error)) {
        std::cerr << error << '\n';
        code = 1;
    }
    for (const auto& p : headless.problems()) {
        std::cerr << p << '\n';
        code = 1;
    }
    return code;
}

}  // namespace

// The program's entry. Built as one library (CANDY_ONE_LIBRARY, the shape of a phone's app) it
// is candy_main, which the library exports and its starter calls: launcher.cpp here, SDL's
// own start on a phone.
#ifdef CANDY_ONE_LIBRARY
extern "C" __attribute__((visibility("default"))) int candy_main(int argc, char** argv)
#else
int main(int argc, char** argv)
#endif
{
    candy::CommandLine defaults;
    defaults.assets = default_assets_dir();
    defaults.scene = candy::kFirstScene;
    defaults.width = candy::kReferenceWidth;
    defaults.height = candy::kReferenceHeight;
    candy::ParsedCommandLine parsed =
        candy::parse_command_line(argc, argv, std::move(defaults), std::cout, std::cerr);
    if (parsed.exit_code) return *parsed.exit_code;
    const candy::CommandLine& args = parsed.line;
    try {
        return run(args);
    } catch (const candy::InputError& e) {
        std::cerr << "candy: " << e.what() << '\n';
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        // An asset or data folder that cannot be read: too long a name, no permission, gone.
        std::cerr << "candy: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "candy: " << e.what() << '\n';
        return 1;
    }
}
