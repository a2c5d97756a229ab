// The candy game: in a window, headless, or checking the scenes.
#include "app/game.hpp"
#include "app/scene_checker.hpp"
#include "platform/album/album.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"
#include "platform/engine/engine.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/time.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage:\n"
    "  candy [options]                     the game in a window\n"
    "  candy --headless [options]          no window, no sound device, fixed time step\n"
    "      --frames N | --seconds S        how long to run (game time)\n"
    "      --dt SECONDS                    the fixed frame time (default 1/60)\n"
    "      --input FILE                    scripted input (a JSON array of timed events)\n"
    "      --dump FILE                     write the game's state at the end\n"
    "      --screenshot FILE               write a PNG of the last frame\n"
    "      --size WxH                      the screen in pixels (default 720x1280)\n"
    "  candy --check-scenes                report what the scenes lack\n"
    "  candy --export-candies DIR          copy the candies kept as pictures into DIR\n"
    "  candy --components                  every component type a scene file can use: its\n"
    "                                      fields with their defaults, and its operations\n"
    "options for all:\n"
    "      --log FILE                      the debug log, one line an entry\n"
    "      --data-dir DIR                  where the stored settings live\n"
    "      --assets DIR                    another asset folder than the built-in one\n"
    "      --scene NAME                    start at this scene (after a frame of the splash)\n"
    "      --ads CONFIG                    the ad simulation (fill, latency, failures)\n";

// The asset folder: the installed one beside the program (bin/../share/candy) when the program
// was installed, else the source tree's, for a program run where it was built.
std::filesystem::path default_assets_dir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path installed = exe.parent_path() / CANDY_INSTALLED_ASSETS_DIR;
        if (std::filesystem::is_directory(installed / "scenes", ec)) return installed;
    }
    return CANDY_ASSETS_DIR;
}

struct Args {
    enum class Mode {
        Window,
        Headless,
        CheckScenes,
        Components,
        ExportCandies
    } mode = Mode::Window;
    std::filesystem::path export_to;
    std::optional<std::uint64_t> frames;
    std::optional<float> seconds;
    float dt = 1.0f / 60.0f;
    std::optional<std::filesystem::path> input, dump, screenshot, log, data_dir, ads;
    std::filesystem::path assets = default_assets_dir();
    std::string scene = candy::kFirstScene;
    int width = candy::kReferenceWidth, height = candy::kReferenceHeight;
    bool sized = false;
};

// "390x844": a screen of 1 to 8192 pixels each way.
void parse_size(const std::string& text, Args& a);

// A headless run of a week of game time is already far past any test or soak.
constexpr float kMostSeconds = 604800;
constexpr long long kMostFrames = 604800LL * 1000;

struct UsageError {
    std::string message;
};

template <class T>
T number(const std::string& flag, const std::string& text)
{
    std::istringstream in(text);
    T value{};
    in >> value;
    if (!in || !in.eof()) throw UsageError{flag + " needs a number, not \"" + text + "\""};
    return value;
}

void parse_size(const std::string& text, Args& a)
{
    auto bad = [&] {
        return UsageError{"--size needs WIDTHxHEIGHT in pixels, each 1 to 8192, not \"" + text +
                          "\""};
    };
    auto part = [&](const std::string& s) {
        if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
            throw bad();
        int v = std::stoi(s);
        if (v < 1 || v > 8192) throw bad();
        return v;
    };
    auto x = text.find('x');
    if (x == std::string::npos) throw bad();
    a.width = part(text.substr(0, x));
    a.height = part(text.substr(x + 1));
    a.sized = true;
}

Args parse(int argc, char** argv)
{
    Args a;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& f = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{f + " needs a value"};
            return args[++i];
        };
        if (f == "--headless") {
            a.mode = Args::Mode::Headless;
        } else if (f == "--check-scenes") {
            a.mode = Args::Mode::CheckScenes;
        } else if (f == "--components") {
            a.mode = Args::Mode::Components;
        } else if (f == "--export-candies") {
            a.mode = Args::Mode::ExportCandies;
            a.export_to = value();
        } else if (f == "--frames") {
            auto n = number<long long>(f, value());
            if (n <= 0 || n > kMostFrames)
                throw UsageError{"--frames needs a number from 1 to " +
                                 std::to_string(kMostFrames)};
            a.frames = static_cast<std::uint64_t>(n);
        } else if (f == "--seconds") {
            a.seconds = number<float>(f, value());
            if (!(*a.seconds > 0 && *a.seconds <= kMostSeconds))
                throw UsageError{"--seconds needs a number above 0, at most a week (604800)"};
        } else if (f == "--dt") {
            a.dt = number<float>(f, value());
            if (!(a.dt > 0 && a.dt <= 1)) throw UsageError{"--dt needs seconds between 0 and 1"};
        } else if (f == "--input") {
            a.input = value();
        } else if (f == "--dump") {
            a.dump = value();
        } else if (f == "--screenshot") {
            a.screenshot = value();
        } else if (f == "--size") {
            parse_size(value(), a);
        } else if (f == "--log") {
            a.log = value();
        } else if (f == "--data-dir") {
            a.data_dir = value();
        } else if (f == "--assets") {
            a.assets = value();
        } else if (f == "--scene") {
            a.scene = value();
        } else if (f == "--ads") {
            a.ads = value();
        } else if (f == "--help" || f == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            throw UsageError{"unknown argument \"" + f + "\""};
        }
    }
    if (a.mode == Args::Mode::Headless) {
        if (a.frames.has_value() == a.seconds.has_value())
            throw UsageError{"--headless needs one of --frames N or --seconds S"};
    } else if (a.frames || a.seconds || a.input || a.dump || a.screenshot || a.sized) {
        throw UsageError{
            "--frames, --seconds, --input, --dump, --screenshot and --size go with --headless"};
    }
    return a;
}

// The user's data folder: $XDG_DATA_HOME/candy, else ~/.local/share/candy.
std::filesystem::path default_data_dir()
{
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / "candy";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "candy";
    return std::filesystem::current_path() / ".candy";
}

candy::JsonDoc read_ads_config(const std::optional<std::filesystem::path>& file)
{
    if (!file) return candy::JsonDoc::parse("{}", "ads configuration");
    return candy::JsonDoc::read_file(*file);
}

// Fields hold single-precision values: shown as written (0.2, not 0.20000000298023224).
nlohmann::json tidy(nlohmann::json j)
{
    if (j.is_number_float()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", j.get<double>());
        return std::strtod(text, nullptr);
    }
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
        std::unique_ptr<candy::Component> sample = info->create ? info->create() : nullptr;
        for (const auto& f : info->fields) {
            out << "  " << f.name;
            if (sample && f.write) out << " = " << tidy(f.write(*sample)).dump();
            if (f.is_reference) out << "  (an object's name or path)";
            out << '\n';
        }
        for (const auto& [op, o] : info->operations)
            out << "  " << op << (o.arity ? "(int)" : "()") << (o.is_sequence ? "  sequence" : "")
                << '\n';
    }
    return 0;
}

int run(const Args& args)
{
    const candy::ComponentRegistry& registry = candy::game_registry();
    if (args.mode == Args::Mode::Components) return list_components(registry, std::cout);
    if (args.mode == Args::Mode::CheckScenes)
        return candy::check_scenes(args.assets, registry, std::cout);

    if (args.mode == Args::Mode::ExportCandies) {
        std::filesystem::path data = args.data_dir ? *args.data_dir : default_data_dir();
        candy::Album album(data / "candies");
        std::string error;
        auto copied = album.export_to(args.export_to, error);
        if (!copied) throw candy::InputError(error);
        std::cout << "copied " << *copied << " candies from " << album.folder().string() << " to "
                  << args.export_to.string() << '\n';
        return 0;
    }

    if (!std::filesystem::is_directory(args.assets / "scenes"))
        throw candy::InputError(args.assets.string() + ": no scenes folder in the asset folder");
    candy::GameSetup setup;
    setup.assets = args.assets;
    setup.data_dir = args.data_dir ? *args.data_dir : default_data_dir();
    setup.log_file = args.log;
    setup.ads_file = read_ads_config(args.ads);
    setup.screen_width = args.width;
    setup.screen_height = args.height;
    std::unique_ptr<candy::Engine> game = candy::make_game(setup);
    candy::Engine& engine = *game;

    engine.set_picture_painter(candy::sdl_picture_painter());

    if (args.mode == Args::Mode::Window) {
        // The window loads the first scene once its sound device is in place.
        return candy::run_window(engine, {.scene = args.scene});
    }

    candy::Headless headless(engine, args.dt);
    headless.set_screenshot_writer(candy::sdl_screenshot_writer());
    candy::connect_script_events(headless, engine);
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

int main(int argc, char** argv)
{
    Args args;
    try {
        args = parse(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "candy: " << e.message << "\n\n" << kUsage;
        return 2;
    }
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
