// The state that outlives a scene: the kitchen's cooking clock, the dragged item's press
// position, the player's three choices, the decoration stage's flags and bite counter.
// Created on first use and kept for the whole run; never saved.
#pragma once

#include "platform/runtime/math.hpp"

#include <cstdint>

class GameManager {
public:
    static GameManager& instance()
    {
        static GameManager shared;  // everything runs on the main loop: no guard needed
        return shared;
    }

    float clock_left = 0;           // seconds left on the cooking clock
    bool clock_stopped = false;     // the clock stands still
    bool sugar_fading = false;      // the stirred sugar layer is fading out
    candy::Vec3 drag_start;         // where the dragged kitchen item stood at the press
    std::int32_t flavour = 0;       // chosen flavour, 1..6
    std::int32_t candy_shape = 0;   // chosen candy shape, 1..8
    std::int32_t stick = 0;         // chosen stick, 1..6
    bool letter_placed = false;     // a letter is on the candy
    bool fun_shape_placed = false;  // a fun shape is on the candy
    bool colour_placed = false;     // a colour is on the candy
    bool eating = false;            // taps on the candy take bites
    std::int32_t bites = 0;         // bites taken

private:
    GameManager() = default;
};
