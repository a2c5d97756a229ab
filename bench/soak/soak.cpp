// soak: the whole game played at random for a long time, headless, from a seed. Each playthrough
// starts with fresh settings (at the splash, or at a later stage in turn) and plays on for a while
// with random taps (mostly on things that take taps), drags, back keys, ad outcomes forced at
// random and offline spells.
//
//   soak [--seed N] [--playthroughs N] [--minutes M] [--stall S] [--trace FILE]
//
// Prints the seed first (a failure replays with the same --seed), then, at the end: the
// playthroughs and game hours played, the scenes seen, a digest of the game's state every ten
// game seconds, scene errors (log lines "scene error in" and "error in"), stalls (S game seconds
// without a scene change), peak memory. Exits 1 on any scene error or an exception out of a
// frame. Every build plays the same game from a seed (tools/arm64_check.sh compares an arm64
// build's summary with x86-64's); --trace writes each frame's state digest, one line a frame, so
// two builds that part show the frame where they part.
#include "app/game.hpp"
#include "core/GameManager.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Options {
    std::uint32_t seed = std::random_device{}();
    int playthroughs = 3;
    double minutes = 10;  // game minutes a playthrough
    double stall = 300;   // game seconds
    std::string trace;    // a file for each frame's digest; none when empty
};

struct Totals {
    int playthroughs = 0;
    double game_seconds = 0;
    std::uint64_t frames = 0;
    int scene_errors = 0;
    int errors = 0;
    int stalls = 0;
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a, chained
    std::map<std::string, int> scenes;
    std::vector<std::string> first_problems;
};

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

long peak_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The world the portrait screen shows: 10 units high, 9:16.
constexpr float kHalfHeight = 5.0f;
constexpr float kHalfWidth = kHalfHeight * 9 / 16;

// Where a tap can do something: the middle of a random active collider, else anywhere.
candy::Vec2 target(candy::World& world, std::mt19937& rng)
{
    std::vector<candy::Vec2> spots;
    world.for_each_object([&](candy::GameObject& o) {
        if (!o.active_in_hierarchy()) return;
        if (const auto* box = o.get<candy::BoxCollider>(); box && box->enabled()) {
            auto [lo, hi] = box->world_bounds();
            const candy::Vec2 middle{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
            // Only what a child sees: a button still waiting off the screen takes no finger.
            if (std::abs(middle.x) < kHalfWidth && std::abs(middle.y) < kHalfHeight)
                spots.push_back(middle);
        }
    });
    std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight);
    if (spots.empty() || rng() % 4 == 0) return {x(rng), y(rng)};
    return spots[rng() % spots.size()];
}

void play(const Options& opt, std::mt19937& rng, int index, Totals& totals, std::FILE* trace)
{
    const auto data = std::filesystem::temp_directory_path() /
                      ("candy-soak-" + std::to_string(::getpid()) + "-" + std::to_string(index));
    std::filesystem::remove_all(data);
    candy::GameSetup setup;
    setup.assets = CANDY_ASSETS_DIR;
    setup.data_dir = data;
    setup.echo_log = false;
    setup.gate_seed = static_cast<unsigned>(rng());
    setup.ads = nlohmann::json{{"seed", rng()},
                               {"video", {{"fill", 0.7}}},
                               {"primary", {{"interstitial", {{"fill", 0.8}}}}}};
    auto engine = candy::make_game(setup);
    candy::Headless headless(*engine);
    auto ads = [&](const nlohmann::json& event) { candy::ads::handle_ads_event(*engine, event); };
    // Random taps seldom get through a whole stage: the playthroughs take turns starting at
    // each stage (after a frame of the splash, as --scene does), so every scene is soaked.
    static const char* kStarts[] = {"splash", "kitchenScene", "mouldscene", "decoration",
                                    "mainpage"};
    if (index % 5 == 3) {
        // The decoration stage decorates the candy the mould stage made: choose one for it.
        GameManager& gm = GameManager::Instance();
        gm.fr = 1 + static_cast<int>(rng() % 6);
        gm.candi = 1 + static_cast<int>(rng() % 8);
        gm.stik = 1 + static_cast<int>(rng() % 6);
    }
    engine->start(kStarts[index % 5]);

    const float dt = headless.dt();
    const auto frames = static_cast<std::uint64_t>(opt.minutes * 60 / dt);
    std::string scene = engine->world().scene_name();
    ++totals.scenes[scene];
    double scene_since = 0, stall_reported = -1;
    std::size_t log_seen = 0;
    int busy = 0;  // frames the current action still takes
    bool dragging = false;
    candy::Vec2 drag_to;
    int drag_left = 0;
    bool offline = false;
    std::uint64_t f = 0;
    for (; f < frames && !engine->system().quit_requested(); ++f) {
        if (busy > 0) {
            --busy;
        } else if (dragging) {
            if (drag_left-- > 0) {
                headless.move(drag_to);
            } else {
                headless.release(drag_to);
                dragging = false;
            }
        } else {
            const unsigned pick = rng() % 100;
            if (pick < 40) {
                // One draw after the other: the compiler chooses the order in which a call's
                // arguments are worked out (GCC on x86-64 from the right, on arm64 from the left).
                const float hold = 0.05f + static_cast<float>(rng() % 10) * 0.02f;
                headless.tap(target(engine->world(), rng), hold);
                busy = 10 + static_cast<int>(rng() % 50);
            } else if (pick < 72) {
                headless.press(target(engine->world(), rng));
                std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth),
                    y(-kHalfHeight, kHalfHeight);
                drag_to = rng() % 4 ? target(engine->world(), rng) : candy::Vec2{x(rng), y(rng)};
                dragging = true;
                drag_left = 5 + static_cast<int>(rng() % 40);
            } else if (pick < 74) {
                headless.back_key();
                busy = 20 + static_cast<int>(rng() % 60);
            } else if (pick < 80) {
                static const char* events[] = {R"({"fail_now": "all"})", R"({"load_now": "all"})",
                                               R"({"close": true})"};
                ads(nlohmann::json::parse(events[rng() % 3]));
            } else if (pick < 83) {
                offline = !offline;
                ads({{"offline", offline}});
            } else {
                busy = 30 + static_cast<int>(rng() % 150);  // a child looking
            }
        }
        try {
            headless.step();
        } catch (const std::exception& e) {
            ++totals.errors;
            if (totals.first_problems.size() < 10)
                totals.first_problems.push_back(std::string("exception out of a frame: ") +
                                                e.what());
            break;
        }
        if (trace)
            std::fprintf(trace, "%d %llu %s %016llx\n", index, static_cast<unsigned long long>(f),
                         engine->world().scene_name().c_str(),
                         static_cast<unsigned long long>(digest(1469598103934665603ull, *engine)));
        if (f % 600 == 599) totals.digest = digest(totals.digest, *engine);
        const auto& lines = engine->log().lines();
        for (; log_seen < lines.size(); ++log_seen) {
            const std::string& l = lines[log_seen];
            const bool scene_error = l.rfind("scene error in ", 0) == 0;
            const bool error = l.rfind("error in ", 0) == 0 || l.rfind("cannot load scene", 0) == 0;
            if (!scene_error && !error) continue;
            ++(scene_error ? totals.scene_errors : totals.errors);
            if (totals.first_problems.size() < 10) totals.first_problems.push_back(l);
        }
        // The log keeps every line; a soak reads them as they come and lets them go.
        if (lines.size() > 10000) {
            engine->log().clear();
            log_seen = 0;
        }
        const double now = engine->world().time();
        if (engine->world().scene_name() != scene) {
            scene = engine->world().scene_name();
            ++totals.scenes[scene];
            scene_since = now;
        } else if (now - scene_since > opt.stall && stall_reported != scene_since) {
            ++totals.stalls;
            stall_reported = scene_since;
        }
    }
    totals.frames += f;
    totals.game_seconds += engine->world().time();
    ++totals.playthroughs;
    engine.reset();
    std::filesystem::remove_all(data);
}

int run(int argc, char** argv)
{
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has = i + 1 < argc;
        if (a == "--seed" && has)
            opt.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--playthroughs" && has)
            opt.playthroughs = std::atoi(argv[++i]);
        else if (a == "--minutes" && has)
            opt.minutes = std::atof(argv[++i]);
        else if (a == "--stall" && has)
            opt.stall = std::atof(argv[++i]);
        else if (a == "--trace" && has)
            opt.trace = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: soak [--seed N] [--playthroughs N] [--minutes M] "
                         "[--stall S] [--trace FILE]\n");
            return 2;
        }
    }
    std::FILE* trace = nullptr;
    if (!opt.trace.empty() && !(trace = std::fopen(opt.trace.c_str(), "w"))) {
        std::fprintf(stderr, "soak: cannot write the trace %s\n", opt.trace.c_str());
        return 2;
    }
    std::printf("soak: seed %u (replay: soak --seed %u --playthroughs %d --minutes %g)\n", opt.seed,
                opt.seed, opt.playthroughs, opt.minutes);
    std::fflush(stdout);
    std::mt19937 rng(opt.seed);
    Totals totals;
    for (int i = 0; i < opt.playthroughs; ++i) play(opt, rng, i, totals, trace);
    if (trace) std::fclose(trace);
    std::printf("soak: %d playthroughs, %.2f game hours (%llu frames), peak memory %.1f MB\n",
                totals.playthroughs, totals.game_seconds / 3600,
                static_cast<unsigned long long>(totals.frames), peak_kb() / 1024.0);
    std::printf("soak: scenes played:");
    for (const auto& [name, n] : totals.scenes) std::printf(" %s %d", name.c_str(), n);
    std::printf("\nsoak: state digest %016llx (the game's state every ten game seconds)\n",
                static_cast<unsigned long long>(totals.digest));
    std::printf("soak: %d scene errors, %d other errors, %d stalls (no scene change for %g s)\n",
                totals.scene_errors, totals.errors, totals.stalls, opt.stall);
    for (const auto& p : totals.first_problems) std::printf("soak:   %s\n", p.c_str());
    return totals.scene_errors + totals.errors > 0 ? 1 : 0;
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
