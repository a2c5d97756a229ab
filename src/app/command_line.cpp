/*
 * Turns the program's arguments into a CommandLine, or into an exit code with the text already
 * printed. make_app declares the flags on a CLI11 app whose callbacks write straight into the
 * CommandLine it is given. Validators test a value's text before its callback runs, which is why
 * the callbacks dereference the readers' results unchecked. After the parse, misfit applies the
 * rules that span several flags, and parse_command_line turns help, version and faults into exit
 * codes.
 */
#include "app/command_line.hpp"

#include "platform/text/languages.hpp"

#include <CLI/CLI.hpp>

#include <functional>
#include <ostream>
#include <sstream>

namespace candy {

namespace {

// A number read as the stream reads it, the whole text and nothing else.
template <class T>
std::optional<T> read_number(const std::string& text)
{
    std::istringstream in(text);
    T value{};
    in >> value;
    // The end of the text is reached only if the number took up the rest of it. As a whole number,
    // "12" passes, but "1.5" stops at the point and "12 " at the space. Empty text or a number too
    // large for T fails the read itself.
    if (!in || !in.eof()) return std::nullopt;
    return value;
}

// A flag's value: a number of type T that `fits`, else the flag `needs` what is said.
template <class T>
CLI::Validator number(std::function<bool(T)> fits, std::string needs)
{
    // CLI11 takes an empty answer as acceptance and other text as the error to report, so the
    // return of {} means the value fits.
    return CLI::Validator(
        [fits = std::move(fits), needs = std::move(needs)](std::string& text) -> std::string {
            std::optional<T> value = read_number<T>(text);
            if (!value) return "needs a number, not \"" + text + "\"";
            if (!fits(*value)) return needs;
            return {};
        },
        "");
}

// A whole count of pixels from `lo` to `hi` (at most four digits), written in digits only.
std::optional<int> read_pixels(const std::string& s, int lo, int hi)
{
    // Four digits at most keep std::stoi far from overflow, and digits only means it cannot throw
    // on a sign or a letter. Leading zeros pass: "0390" is 390.
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::stoi(s);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// "390x844": a screen of 1 to 8192 pixels each way.
std::optional<std::pair<int, int>> read_size(const std::string& text)
{
    auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    // The split is at the first x, so in "390x844x2" the height is read from "844x2" and refused
    // by the digits test. A missing side, as in "x844", is refused as empty.
    auto w = read_pixels(text.substr(0, x), 1, 8192), h = read_pixels(text.substr(x + 1), 1, 8192);
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

const CLI::Validator kSize(
    [](std::string& text) -> std::string {
        if (read_size(text)) return {};
        return "needs WIDTHxHEIGHT in pixels, each 1 to 8192, not \"" + text + "\"";
    },
    "");

// "141,0,102,0": four whole pixel counts, each 0 to 4096.
std::optional<std::array<int, 4>> read_insets(const std::string& text)
{
    std::array<int, 4> v{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t end = text.find(',', at);
        // A comma must follow each of the first three parts and none may follow the fourth.
        // "1,2,3" fails at the third part, which has no comma after it, and "1,2,3,4,5" at the
        // fourth, which has one.
        if ((i + 1 < v.size()) != (end != std::string::npos)) return std::nullopt;
        const std::optional<int> n = read_pixels(text.substr(at, end - at), 0, 4096);
        if (!n) return std::nullopt;
        v[i] = *n;
        // For the last part end is npos: substr above stops at the text's end, and end + 1 wraps
        // to 0 here, which does no harm as the loop is over.
        at = end + 1;
    }
    return v;
}

const CLI::Validator kInsets(
    [](std::string& text) -> std::string {
        if (read_insets(text)) return {};
        return "needs TOP,RIGHT,BOTTOM,LEFT in pixels, each 0 to 4096, not \"" + text + "\"";
    },
    "");

std::string language_codes()
{
    std::string all;
    for (const Language& l : languages()) all += std::string(all.empty() ? "" : ", ") + l.code;
    return all;
}

// Tests the text without changing it: for "de-AT" line.lang receives "de-AT", not the code of the
// language it matched.
const CLI::Validator kLanguage(
    [](std::string& text) -> std::string {
        // As the device's languages are taken: "de-AT" is German, "pt" Brazil's Portuguese.
        if (matching_language(text)) return {};
        return "needs one of the game's languages (" + language_codes() + "), not \"" + text + "\"";
    },
    "");

// misfit counts these to refuse two modes at once, so a new mode flag in make_app needs its entry
// here too.
const char* const kModes[] = {"--headless", "--check-scenes", "--components", "--export-candies"};

// The program's flags, written into `line` as they are parsed. The usage is made from these.
std::unique_ptr<CLI::App> make_app(CommandLine& line)
{
    auto app = std::make_unique<CLI::App>(
        "The candy game: in a window, headless, or checking the scenes.", "candy");
    // Given twice, a flag's last value counts.
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app->get_formatter()->column_width(34);

    using Mode = CommandLine::Mode;
    const std::string modes = "What to run (one at most; none: the game in a window)";
    // Each mode flag overwrites line.mode, so after two of them the field shows one. misfit
    // therefore counts the flags given and does not rely on the field.
    app->add_flag_callback(
           "--headless", [&line] { line.mode = Mode::Headless; },
           "no window, no sound device, fixed time step")
        ->group(modes);
    app->add_flag_callback(
           "--check-scenes", [&line] { line.mode = Mode::CheckScenes; },
           "report what the scenes lack")
        ->group(modes);
    app->add_flag_callback(
           "--components", [&line] { line.mode = Mode::Components; },
           "every component type a scene file can use, its fields and operations")
        ->group(modes);
    app->add_option_function<std::string>(
           "--export-candies",
           [&line](const std::string& dir) {
               line.mode = Mode::ExportCandies;
               line.export_to = dir;
           },
           "copy the candies kept as pictures into DIR")
        ->type_name("DIR")
        ->group(modes);

    const std::string headless = "With --headless";
    // Read as a signed number although the field is unsigned: "-5" then arrives as -5 and the
    // range refuses it, where an unsigned read would wrap it to a huge count.
    app->add_option_function<std::string>(
           "--frames",
           [&line](const std::string& text) {
               line.frames = static_cast<std::uint64_t>(*read_number<long long>(text));
           },
           "how long to run, in frames (or --seconds)")
        ->type_name("N")
        ->check(number<long long>([](long long n) { return n > 0 && n <= kMostFrames; },
                                  "needs a number from 1 to " + std::to_string(kMostFrames)))
        ->group(headless);
    // The limits here and in --dt are also written out in the messages, so changing kMostSeconds
    // or kLeastFrameSeconds means changing the words as well.
    app->add_option_function<std::string>(
           "--seconds",
           [&line](const std::string& text) { line.seconds = *read_number<float>(text); },
           "how long to run, in seconds of game time (or --frames)")
        ->type_name("S")
        ->check(number<float>([](float s) { return s > 0 && s <= kMostSeconds; },
                              "needs a number above 0, at most a week (604800)"))
        ->group(headless);
    app->add_option_function<std::string>(
           "--dt", [&line](const std::string& text) { line.dt = *read_number<float>(text); },
           "the fixed frame time, 0.001 to 1 (default 1/60)")
        ->type_name("SECONDS")
        ->check(number<float>([](float dt) { return dt >= kLeastFrameSeconds && dt <= 1; },
                              "needs seconds from 0.001 (a thousand frames a second) to 1"))
        ->group(headless);
    // The path is stored as given, with no test here that the file exists. Without the flag the
    // optional stays empty, which misfit reads as not given.
    app->add_option("--input", line.input, "scripted input (a JSON array of timed events)")
        ->type_name("FILE")
        ->group(headless);
    app->add_option("--dump", line.dump, "write the game's state at the end")
        ->type_name("FILE")
        ->group(headless);
    app->add_option("--screenshot", line.screenshot, "write a PNG of the last frame")
        ->type_name("FILE")
        ->group(headless);
    app->add_option_function<std::string>(
           "--size",
           [&line](const std::string& text) {
               auto [w, h] = *read_size(text);
               line.width = w;
               line.height = h;
               // The width and height have defaults, so their values cannot tell misfit whether
               // the flag was given; this can.
               line.sized = true;
           },
           "the screen in pixels (default 720x1280)")
        ->type_name("WxH")
        ->check(kSize)
        ->group(headless);
    app->add_option_function<std::string>(
           "--safe-area", [&line](const std::string& text) { line.safe_area = *read_insets(text); },
           "what a notch and a home bar keep of the screen's edges, in pixels")
        ->type_name("T,R,B,L")
        ->check(kInsets)
        ->group(headless);

    const std::string all = "For every mode";
    app->add_option("--log", line.log, "the debug log, one line an entry")
        ->type_name("FILE")
        ->group(all);
    app->add_option("--data-dir", line.data_dir, "where the stored settings live")
        ->type_name("DIR")
        ->group(all);
    app->add_option("--assets", line.assets, "another asset folder than the built-in one")
        ->type_name("DIR")
        ->group(all);
    app->add_option("--scene", line.scene, "start at this scene (after a frame of the splash)")
        ->type_name("NAME")
        ->group(all);
    app->add_option("--ads", line.ads, "the ad simulation (fill, latency, failures)")
        ->type_name("CONFIG")
        ->group(all);
    app->add_option("--lang", line.lang,
                    "the device's language for the grown-ups' words (" + language_codes() +
                        "); a choice made in the parents' corner still comes first")
        ->type_name("CODE")
        ->check(kLanguage)
        ->group(all);
    app->set_version_flag("--version", "candy " CANDY_VERSION, "the game's version")->group(all);
    app->set_help_flag("-h,--help", "this text")->group(all);
    return app;
}

// What goes together, once every flag is read.
std::optional<std::string> misfit(const CLI::App& app, const CommandLine& line)
{
    int modes = 0;
    for (const char* flag : kModes) modes += app.count(flag) > 0 ? 1 : 0;
    if (modes > 1) return "--headless, --check-scenes, --components and --export-candies go alone";
    if (line.mode == CommandLine::Mode::Headless) {
        // Equal answers mean that both were given or neither was, and each case is refused.
        if (line.frames.has_value() == line.seconds.has_value())
            return "--headless needs one of --frames N or --seconds S";
    } else if (line.frames || line.seconds || line.input || line.dump || line.screenshot ||
               line.sized || line.safe_area) {
        return "--frames, --seconds, --input, --dump, --screenshot, --size and --safe-area go "
               "with --headless";
    }
    if (line.safe_area) {
        const auto& [top, right, bottom, left] = *line.safe_area;
        // Checked after the parse because the limit depends on the final size, whichever order the
        // flags came in. On a screen 1280 high, a top of 141 and a bottom of 102 give 486 and
        // pass; 400 and 241 give 1282 and are refused.
        if (2 * (top + bottom) > line.height || 2 * (left + right) > line.width)
            return "--safe-area must leave at least half of the " + std::to_string(line.width) +
                   "x" + std::to_string(line.height) + " screen clear each way";
    }
    return std::nullopt;
}

}  // namespace

std::string command_line_usage()
{
    // make_app needs a CommandLine for its callbacks to refer to, but nothing is parsed here, so
    // it stays untouched.
    CommandLine ignored;
    return make_app(ignored)->help();
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv, CommandLine defaults,
                                     std::ostream& out, std::ostream& err)
{
    ParsedCommandLine parsed{std::move(defaults), std::nullopt};
    // The app's callbacks keep a reference to parsed.line, so parsed is made first and must stay
    // in place until the parse is over.
    std::unique_ptr<CLI::App> app = make_app(parsed.line);
    std::optional<std::string> problem;
    try {
        app->parse(argc, argv);
        problem = misfit(*app, parsed.line);
    } catch (const CLI::CallForHelp&) {
        // The help and version exceptions derive from CLI::ParseError, so their handlers must
        // stand before its own. Placed after it, --help would be reported as a fault with exit
        // code 2.
        out << app->help();
        parsed.exit_code = 0;
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        parsed.exit_code = 0;
        return parsed;
    } catch (const CLI::ParseError& e) {
        problem = e.what();
    }
    if (problem) {
        // The fault alone: the whole usage after it would push it off a small terminal.
        err << "candy: " << *problem << "\nRun candy --help for the flags.\n";
        parsed.exit_code = 2;
    }
    // With no fault exit_code is still empty, which tells the caller to run with parsed.line.
    return parsed;
}

}  // namespace candy
