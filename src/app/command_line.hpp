// The native program's command line: what to run and with what. The flags are declared once,
// and the usage (`candy --help`) is written from them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace candy {

struct CommandLine {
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
    std::filesystem::path assets;
    std::string scene;
    std::string lang;  // --lang: the device's language for this run; empty: the device's own
    int width = 0, height = 0;
    bool sized = false;  // --size was given
    // --safe-area: what a notch and a home bar keep of the top, right, bottom and left edges.
    std::optional<std::array<int, 4>> safe_area;
};

// A headless run of a week of game time is already far past any test or soak; a frame of a
// thousandth of a second is past any screen (a shorter one made a week of trillions of frames,
// and the count of one of 1e-30 s overflowed). So --seconds at any --dt is at most kMostFrames.
inline constexpr float kMostSeconds = 604800;
inline constexpr float kLeastFrameSeconds = 0.001f;
inline constexpr long long kMostFrames = 604800LL * 1000;

// What the parse asks of the program: run with `line`, or end at once with `exit_code` (0 after
// --help or --version, 2 after a usage error, with the one-line error and the usage on `err`).
struct ParsedCommandLine {
    CommandLine line;
    std::optional<int> exit_code;
};

// `defaults` holds what is not given: the asset folder, the first scene, the screen size.
ParsedCommandLine parse_command_line(int argc, const char* const* argv, CommandLine defaults,
                                     std::ostream& out, std::ostream& err);

// The usage, as --help prints it.
std::string command_line_usage();

}  // namespace candy
