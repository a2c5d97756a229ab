// The simulation's configuration: how each ad kind loads (latency, fill, message) and how the
// full-screen ads behave, read from the --ads file (the keys are listed in simulation.hpp).
#pragma once

#include "platform/ads/simulation/simulation.hpp"
#include "platform/runtime/fwd.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace candy::ads::sim {

// A moment that never comes: a load that waits for a "load now", a close button not up yet.
constexpr double kNever = std::numeric_limits<double>::infinity();

inline int index(AdKind k)
{
    return static_cast<int>(k);
}

struct KindConfig {
    std::optional<double> latency = 1.0;  // none: waits for a "load now" / "fail now"
    double fill = 1.0;                    // chance of a fill
    std::string message = "No fill";
};

struct Config {
    std::uint32_t seed = 1;
    bool reachable = true;
    std::array<KindConfig, kAdKinds> kinds;
    bool video_showable = true;
    double close_button = 1.0;
    double video_seconds = 5.0;
    std::optional<double> close_after = 3.0;
    std::string reward_type = "coins";
    double reward_amount = 10;
};

// Throws InputError at the place of the first bad key.
Config read_config(const JsonDoc& doc);

}  // namespace candy::ads::sim
