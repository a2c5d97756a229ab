// Game time is float seconds a frame, summed in double. Two facts about it, kept here once.
#pragma once

#include <cstdint>

namespace candy {

// Moments are compared with a little slack: 18 frames of 1/60 s must end a 0.3 s wait (or a
// tween, a clip, a scripted event) even though their single-precision sum may land a hair
// below it.
inline constexpr double kTimeSlack = 1e-6;

// The longest frame a run gives: the window's and the page's clocks cut a frame at 0.1 s, and a
// headless run's --dt is at most this. Something that waits for a moment further off than
// this knows the next frame cannot reach it.
inline constexpr float kLongestFrame = 1.0f;

// Whole frames of `dt` in `seconds`, with a ten-thousandth of a frame of slack for the same
// reason: 1.0 s at 1/60 s is 60 frames, not 59.
inline std::uint64_t whole_frames(float seconds, float dt)
{
    return static_cast<std::uint64_t>(seconds / dt + 1e-4);
}

}  // namespace candy
