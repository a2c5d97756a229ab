// soak: the whole game played at random from a seed, headless, on every shape of screen, with
// what must always hold checked after every frame (invariants.hpp). Each playthrough is a fresh
// game (fresh settings, a start at the splash or at a later scene in turn) on a screen of its own
// (wanderer.hpp: phones, tablets and laptops, each with and without insets), played by a child
// with fingers or a mouse for a while.
//
//   soak [--seed N] [--cpu-seconds S] [--playthroughs N] [--minutes M] [--stall S]
//        [--trace FILE] [--keep-going]
//   soak --seed N --playthrough K [--minutes M] [--dump FILE] [--log FILE]   one again
//
// --cpu-seconds plays playthroughs until that much CPU time is spent (the test command's fixed
// budget); without it, --playthroughs of them (3). --minutes is the game time of each (10; 3 with
// a budget). The seed is printed first; a playthrough that breaks an invariant is reported with
// what was done just before and the line that plays it again, alone (--dump writes the game's
// state at the frame it broke, --log the game's log; --keep-going plays on past a break and tells
// each kind of break once, with how often it came). At the end: the playthroughs and game hours
// played, the scenes and screens seen, how often each check met a case, a digest of the game's
// state every ten game seconds, stalls (S game seconds without a scene change), peak memory.
// Exits 1 when a playthrough broke an invariant or a frame threw. Every build plays the same game
// from a seed (tools/arm64_check.sh compares an arm64 build's summary with x86-64's: a draw from
// the random engine is never one of two arguments of a call, whose order the compiler chooses);
// --trace writes each frame's state digest, one line a frame, so two builds that part show the
// frame where they part.
#include "soak/invariants.hpp"
#include "soak/wanderer.hpp"

#include "app/game.hpp"
#include "core/game_manager.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Options {
    std::uint32_t seed = std::random_device{}();
    std::optional<double> cpu_seconds;
    std::optional<int> playthroughs;
    std::optional<double> minutes;  // game minutes a playthrough
    std::optional<int> only;        // one playthrough, by its number
    std::string dump;
    std::string log;          // the game's log of a replayed playthrough
    double stall = 300;       // game seconds
    std::string trace;        // a file for each frame's digest; none when empty
    bool keep_going = false;  // play on past a break, each kind of break told once
};

struct Totals {
    int playthroughs = 0;
    int broken = 0;
    int quits = 0;
    int stalls = 0;
    double game_seconds = 0;
    std::uint64_t frames = 0;
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a, chained
    std::map<std::string, int> scenes;
    std::map<std::string, int> screens;
    soak::Checked checked;
    // --keep-going: each kind of break (its line, numbers left out), how often it was met.
    std::map<std::string, int> kinds;
};

// A break's kind: its line with every number left out.
std::string kind_of(const std::string& line)
{
    std::string kind;
    for (char c : line) {
        const bool digit = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!digit)
            kind += c;
        else if (kind.empty() || kind.back() != '#')
            kind += '#';
    }
    return kind;
}

// Random taps seldom get through a whole stage: the playthroughs take turns starting at each
// scene (after a frame of the splash, as --scene does), so every scene is played.
const char* const kStarts[] = {"splash",     "mainpage",   "kitchenScene",
                               "mouldscene", "decoration", "parents"};

// The state's digest, taken up from `h`: its dump as text, without the folder of this run's own.
std::uint64_t digest(std::uint64_t h, const candy::Engine& engine)
{
    nlohmann::json state = engine.dump();
    if (state.contains("shelf")) state["shelf"].erase("folder");
    for (const unsigned char c : state.dump()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

double cpu_seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

long peak_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// GameManager lives as long as the process; each playthrough starts from it as a new game finds
// it, so that one replayed alone plays as it did among the others.
const GameManager kFreshGame = GameManager::instance();

std::string replay_line(const Options& opt, int index, double minutes)
{
    char line[160];
    std::snprintf(line, sizeof line, "soak --seed %u --playthrough %d --minutes %g", opt.seed,
                  index, minutes);
    return line;
}

// One playthrough; false when it stopped for the CPU budget.
bool play(const Options& opt, int index, double minutes, Totals& totals, std::FILE* trace)
{
    std::seed_seq seeds{opt.seed, static_cast<std::uint32_t>(index)};
    std::mt19937 rng(seeds);
    const soak::Shape& shape =
        soak::kShapes[static_cast<std::size_t>(index) % soak::kShapes.size()];
    const char* start = kStarts[(index + index / static_cast<int>(soak::kShapes.size())) % 6];
    const soak::Device device = rng() % 4 == 0 ? soak::Device::Mouse : soak::Device::Fingers;

    const auto data = std::filesystem::temp_directory_path() /
                      ("candy-soak-" + std::to_string(::getpid()) + "-" + std::to_string(index));
    std::filesystem::remove_all(data);
    candy::GameSetup setup;
    setup.engine.assets = CANDY_ASSETS_DIR;
    setup.engine.data_dir = data;
    setup.engine.echo_log = false;
    if (!opt.log.empty()) setup.engine.log_file = opt.log;
    setup.gate_seed = static_cast<unsigned>(rng());
    setup.engine.screen_width = shape.width;
    setup.engine.screen_height = shape.height;
    setup.engine.safe_insets = shape.insets;
    // Ads that come quickly or slowly, fill or not, and close on their own or only when tapped.
    std::uniform_real_distribution<double> latency(0.1, 4.0), fill(0.4, 1.0);
    nlohmann::json ads = {{"seed", rng()},
                          {"primary",
                           {{"interstitial", {{"latency", latency(rng)}, {"fill", fill(rng)}}},
                            {"banner", {{"latency", latency(rng)}}},
                            {"rewarded", {{"latency", latency(rng)}, {"fill", fill(rng)}}}}},
                          {"video", {{"fill", fill(rng)}}}};
    if (rng() % 3 == 0) ads["close_after"] = nullptr;
    setup.ads = candy::ads::ad_config(ads);

    GameManager::instance() = kFreshGame;
    if (std::string(start) == "decoration") {
        // The decoration stage decorates the candy the mould stage made: choose one for it.
        GameManager& gm = GameManager::instance();
        gm.flavour = 1 + static_cast<int>(rng() % 6);
        gm.candy_shape = 1 + static_cast<int>(rng() % 8);
        gm.stick = 1 + static_cast<int>(rng() % 6);
    }
    auto engine = candy::make_game(setup);
    engine->start(start);
    soak::Wanderer child(*engine, rng(), device);
    soak::Invariants invariants(*engine, totals.checked);
    // Where it is played, as it stands when told: the device may have turned.
    auto where = [&] {
        return child.screen_name() + " " + shape.name + ", " +
               (device == soak::Device::Mouse ? "a mouse" : "fingers") + ", from " + start;
    };
    ++totals.screens[shape.name];

    const auto frames = static_cast<std::uint64_t>(minutes * 60 / soak::Wanderer::kDt);
    std::string scene = engine->world().scene_name();
    ++totals.scenes[scene];
    double scene_since = 0, stall_reported = -1;
    bool within_budget = true;
    std::vector<std::string> broken;
    bool broke = false;
    std::uint64_t f = 0;
    for (; f < frames && !engine->system().quit_requested(); ++f) {
        child.feed();
        engine->input().take_frame();
        invariants.frame_input(broken);
        try {
            engine->frame(soak::Wanderer::kDt, soak::Wanderer::kDt);
            invariants.frame_done(broken);
        } catch (const std::exception& e) {
            broken.push_back(std::string("an exception out of a frame: ") + e.what());
        }
        if (!broken.empty() && opt.keep_going) {
            for (const auto& line : broken) {
                if (totals.kinds[kind_of(line)]++ > 0) continue;
                std::printf("soak: playthrough %d (%s), frame %llu in %s: %s\n", index,
                            where().c_str(),
                            static_cast<unsigned long long>(engine->world().frame_count()),
                            engine->world().scene_name().c_str(), line.c_str());
                const auto lately = child.lately();
                for (std::size_t i = lately.size() > 3 ? lately.size() - 3 : 0; i < lately.size();
                     ++i)
                    std::printf("soak:     after %s\n", lately[i].c_str());
            }
            broken.clear();
            broke = true;
        }
        if (!broken.empty()) break;
        if (trace)
            std::fprintf(trace, "%d %llu %s %016llx\n", index, static_cast<unsigned long long>(f),
                         engine->world().scene_name().c_str(),
                         static_cast<unsigned long long>(digest(1469598103934665603ull, *engine)));
        if (f % 600 == 599) totals.digest = digest(totals.digest, *engine);
        const double now = engine->world().time();
        if (engine->world().scene_name() != scene) {
            scene = engine->world().scene_name();
            ++totals.scenes[scene];
            scene_since = now;
        } else if (now - scene_since > opt.stall && stall_reported != scene_since) {
            ++totals.stalls;
            stall_reported = scene_since;
        }
        if (opt.cpu_seconds && f % 64 == 0 && cpu_seconds() > *opt.cpu_seconds) {
            within_budget = false;
            break;
        }
    }
    if (!broken.empty()) {
        ++totals.broken;
        std::printf("soak: playthrough %d (%s) broke at frame %llu, %.2f s, in %s:\n", index,
                    where().c_str(), static_cast<unsigned long long>(engine->world().frame_count()),
                    engine->world().time(), engine->world().scene_name().c_str());
        for (const auto& line : broken) std::printf("soak:   %s\n", line.c_str());
        std::printf("soak:   what the player did last:\n");
        for (const auto& line : child.lately()) std::printf("soak:     %s\n", line.c_str());
        std::printf("soak:   replay: %s\n", replay_line(opt, index, minutes).c_str());
        if (!opt.dump.empty()) {
            if (std::string failure = candy::write_file_durably(opt.dump, engine->dump().dump(1));
                failure.empty())
                std::printf("soak:   the game's state: %s\n", opt.dump.c_str());
            else
                std::printf("soak:   %s: %s\n", opt.dump.c_str(), failure.c_str());
        }
        std::fflush(stdout);
    }
    if (broke) ++totals.broken;
    if (engine->system().quit_requested()) ++totals.quits;
    totals.frames += f;
    totals.game_seconds += engine->world().time();
    ++totals.playthroughs;
    engine.reset();
    std::filesystem::remove_all(data);
    return within_budget;
}

int run(int argc, char** argv)
{
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        if (a == "--seed" && has)
            opt.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--cpu-seconds" && has)
            opt.cpu_seconds = std::atof(argv[++i]);
        else if (a == "--playthroughs" && has)
            opt.playthroughs = std::atoi(argv[++i]);
        else if (a == "--playthrough" && has)
            opt.only = std::atoi(argv[++i]);
        else if (a == "--minutes" && has)
            opt.minutes = std::atof(argv[++i]);
        else if (a == "--stall" && has)
            opt.stall = std::atof(argv[++i]);
        else if (a == "--dump" && has)
            opt.dump = argv[++i];
        else if (a == "--log" && has)
            opt.log = argv[++i];
        else if (a == "--trace" && has)
            opt.trace = argv[++i];
        else if (a == "--keep-going")
            opt.keep_going = true;
        else {
            std::fprintf(
                stderr,
                "usage: soak [--seed N] [--cpu-seconds S] [--playthroughs N] [--minutes "
                "M] [--stall S] [--trace FILE] [--keep-going]\n"
                "       soak --seed N --playthrough K [--minutes M] [--dump FILE] [--log FILE]\n");
            return 2;
        }
    }
    const double minutes = opt.minutes.value_or(opt.cpu_seconds ? 3 : 10);
    const int playthroughs = opt.playthroughs.value_or(opt.cpu_seconds ? 1 << 30 : 3);
    if (opt.only)
        std::printf("soak: seed %u, playthrough %d\n", opt.seed, *opt.only);
    else if (opt.cpu_seconds)
        std::printf("soak: seed %u, %g CPU seconds of playthroughs of %g game minutes\n", opt.seed,
                    *opt.cpu_seconds, minutes);
    else
        std::printf("soak: seed %u (replay: soak --seed %u --playthroughs %d --minutes %g)\n",
                    opt.seed, opt.seed, playthroughs, minutes);
    std::fflush(stdout);

    std::FILE* trace = nullptr;
    if (!opt.trace.empty() && !(trace = std::fopen(opt.trace.c_str(), "w"))) {
        std::fprintf(stderr, "soak: cannot write the trace %s\n", opt.trace.c_str());
        return 2;
    }
    Totals totals;
    const double started = cpu_seconds();
    if (opt.only) {
        play(opt, *opt.only, minutes, totals, trace);
    } else {
        for (int i = 0; i < playthroughs; ++i)
            if (!play(opt, i, minutes, totals, trace)) break;
    }
    if (trace) std::fclose(trace);
    const double cpu = cpu_seconds() - started;
    // What a build's own speed and memory make differ comes last on its line
    // (tools/arm64_check.sh compares the rest).
    std::printf(
        "soak: %d playthroughs, %.2f game hours (%llu frames), peak memory %.1f MB, %.1f "
        "CPU seconds\n",
        totals.playthroughs, totals.game_seconds / 3600,
        static_cast<unsigned long long>(totals.frames), peak_kb() / 1024.0, cpu);
    std::printf("soak: scenes played:");
    for (const auto& [name, n] : totals.scenes) std::printf(" %s %d", name.c_str(), n);
    std::printf("\nsoak: screens: %zu of %zu shapes\n", totals.screens.size(),
                soak::kShapes.size());
    std::printf("soak: state digest %016llx (the game's state every ten game seconds)\n",
                static_cast<unsigned long long>(totals.digest));
    std::printf("soak: %d quit by the exit dialog, %d stalls (no scene change for %g s)\n",
                totals.quits, totals.stalls, opt.stall);
    const soak::Checked& c = totals.checked;
    std::printf(
        "soak: judged %llu presses taken, %llu frames with two fingers down, %llu frames "
        "of the hand, %llu gates and %llu links through them, %llu full-screen ads, %llu "
        "frames beside the quiet border\n",
        static_cast<unsigned long long>(c.presses),
        static_cast<unsigned long long>(c.second_finger), static_cast<unsigned long long>(c.hand),
        static_cast<unsigned long long>(c.gates), static_cast<unsigned long long>(c.links),
        static_cast<unsigned long long>(c.ads), static_cast<unsigned long long>(c.wide));
    for (const auto& [kind, n] : totals.kinds) std::printf("soak: %6d x %s\n", n, kind.c_str());
    std::printf("soak: %d playthroughs broke what must hold\n", totals.broken);
    return totals.broken > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
