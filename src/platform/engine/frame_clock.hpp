// Real time between frames -> the time a frame counts, the same for every backend that runs
// on a real clock (the window, the page). The headless backend counts a fixed step instead.
#pragma once

#include <algorithm>

namespace candy {

class FrameClock {
public:
    // A stall (a window drag, a tab in the background, a breakpoint) counts as this much game
    // time at most, so that a tween does not jump across the screen after it.
    static constexpr double kMaxFrameSeconds = 0.1;
    // The first frame has no frame before it: it counts as one frame of a 60 Hz screen.
    static constexpr double kFirstFrameSeconds = 1.0 / 60.0;

    struct Tick {
        float dt = 0;       // game time: clamped
        float real_dt = 0;  // real time: as measured
    };

    // Called once a frame with the real clock's reading in seconds.
    Tick tick(double now_seconds)
    {
        double real = started_ ? now_seconds - last_ : kFirstFrameSeconds;
        started_ = true;
        last_ = now_seconds;
        real = std::max(real, 0.0);
        return {static_cast<float>(std::min(real, kMaxFrameSeconds)), static_cast<float>(real)};
    }

private:
    bool started_ = false;
    double last_ = 0;
};

}  // namespace candy
