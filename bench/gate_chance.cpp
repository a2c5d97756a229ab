// gate_chance: how often a child tapping at random gets through the grown-up gate. A figure to
// read, not a test: the gate is played through its real input path, over and over.
//
//   gate_chance [--tries N] [--seed N]
//
// Each try opens the gate (the star tapped again) and taps until the gate goes: a pass, a wrong
// answer or its close button. Three children: one tapping only the number keys, one tapping any
// of the pad's keys (the close button too), one tapping anywhere on the screen. A child taps
// four times a second. Printed for each: tries, passes, the chance a try passes, and the hours
// of such tapping between two chance passes.
#include "core/gate.hpp"
#include "platform/layout/layout.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kTapEvery = 0.25;  // seconds: a child mashing the screen
constexpr float kFrame = 1.0f / 60.0f;

enum class Child { NumberKeys, AnyKey, AnyWhere };

struct Figures {
    long tries = 0;
    long passes = 0;
    double seconds = 0;
};

// One tap at a reference point, then the finger lifted, a tap's worth of time later.
void tap(candy::GrownUpGate& gate, const candy::SafeFrame& frame, candy::Vec2 at, double& now)
{
    candy::InputState in;
    in.pointer = at;
    in.pointer_down = in.pointer_held = true;
    gate.handle_input(in, frame, now);
    now += kFrame;
    candy::InputState up;
    up.pointer = at;
    up.pointer_up = true;
    gate.handle_input(up, frame, now);
    now += kTapEvery - kFrame;
    // The frames between taps: a gate that waits counts its time down in them.
    candy::InputState none;
    gate.handle_input(none, frame, now);
}

Figures play(Child child, long tries, unsigned seed)
{
    candy::GrownUpGate gate(seed);
    std::mt19937 rng(seed * 7919u + 1);
    // The reference screen itself: reference pixels are screen pixels.
    const candy::SafeFrame frame =
        candy::safe_frame(candy::kReferenceWidth, candy::kReferenceHeight);
    Figures f;
    double now = 0;
    std::uniform_real_distribution<float> x(0, candy::kReferenceWidth),
        y(0, candy::kReferenceHeight);
    std::vector<candy::Vec2> keys;  // the centres of the keys this child taps
    for (long t = 0; t < tries; ++t) {
        bool passed = false;
        candy::InputState asking;
        auto pass = [&] { passed = true; };
        gate.ask("a link", "", pass, asking);
        now += kTapEvery;  // the tap that asked for it
        ++f.tries;
        if (keys.empty()) {
            const nlohmann::json all = gate.state()["keys"];
            for (auto it = all.begin(); it != all.end(); ++it) {
                if (child == Child::NumberKeys && it.key() == "close") continue;
                const auto& k = it.value();
                keys.push_back({k[0].get<float>() + k[2].get<float>() / 2,
                                k[1].get<float>() + k[3].get<float>() / 2});
            }
        }
        std::uniform_int_distribution<std::size_t> key(0, keys.size() - 1);
        for (int taps = 0; gate.up() && taps < 100000; ++taps)
            tap(gate, frame,
                child == Child::AnyWhere ? candy::Vec2{x(rng), y(rng)} : keys[key(rng)], now);
        if (passed) ++f.passes;
    }
    f.seconds = now;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    long tries = 1000000;
    unsigned seed = 2026;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--tries") == 0)
            tries = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::atol(argv[i + 1]));
    }
    std::printf("grown-up gate, %ld random tries a child, seed %u, a tap every %.2f s\n", tries,
                seed, kTapEvery);
    const struct {
        Child child;
        const char* name;
    } children[] = {{Child::NumberKeys, "number keys only"},
                    {Child::AnyKey, "any key of the pad"},
                    {Child::AnyWhere, "anywhere on the screen"}};
    for (const auto& c : children) {
        Figures f = play(c.child, tries, seed);
        double hours = f.seconds / 3600;
        std::printf("  %-24s %ld passes in %ld tries (%.0f hours of tapping): ", c.name, f.passes,
                    f.tries, hours);
        if (f.passes)
            std::printf("1 in %ld tries, a pass every %.1f hours\n", f.tries / f.passes,
                        hours / static_cast<double>(f.passes));
        else
            std::printf("none\n");
    }
    return 0;
}
