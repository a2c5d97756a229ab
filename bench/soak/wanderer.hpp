// The wanderer: a child at a screen, playing at random. It taps what it sees (mostly what takes
// a tap), drags, taps twice, puts two fingers down at once, presses back, looks a while (and
// now and then does what the hand then shows), turns the device; meanwhile the ads fill, fail or
// close and the network comes and goes, and now and then a grown-up answers the gate. It is a
// backend of its own: it feeds the engine's input as a device does (a phone's fingers as a browser
// sends them, or a mouse) and runs the frames.
#pragma once

#include "platform/engine/engine.hpp"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace soak {

// The shapes of screen the game meets: phones, tablets and laptops, each with and without what
// the platform keeps at its edges (a notch and a home bar, a status bar, a taskbar).
struct Shape {
    int width, height;
    candy::SafeInsets insets;
    const char* name;
};
extern const std::vector<Shape> kShapes;

enum class Device { Fingers, Mouse };

class Wanderer {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    Wanderer(candy::Engine& engine, std::uint32_t seed, Device device);

    // Chooses what happens next and hands this frame's events to the input queue; the caller
    // then takes the frame and runs it.
    void feed();
    // What was done lately, oldest first, a line each (for a failure's report).
    std::vector<std::string> lately() const { return {lately_.begin(), lately_.end()}; }
    const std::string& screen_name() const { return screen_name_; }

private:
    struct Target {
        candy::Vec2 at;  // screen pixels
        std::string what;
    };
    struct Planned {
        std::uint64_t frame;
        candy::RawEvent event;
    };

    void act();
    Target target();
    Target anywhere();
    void tap(int finger, Target t, std::uint64_t from, int hold);
    void drag(int finger, Target a, Target b, std::uint64_t from, int frames);
    void answer_gate();
    bool follow_hand();
    void turn();
    void note(std::string what);
    int new_finger();
    std::uint64_t now() const;
    int between(int lo, int hi);
    bool chance(double p);

    candy::Engine& engine_;
    std::mt19937 rng_;
    Device device_;
    std::vector<Planned> planned_;  // in frame order
    std::uint64_t busy_until_ = 0;
    int next_finger_ = 1;
    bool offline_ = false;
    bool grown_up_ = false;  // a grown-up has the gate that is up
    std::string screen_name_;
    std::deque<std::string> lately_;
};

}  // namespace soak
