// The state that outlives a scene: the kitchen's cooking clock, the dragged item's press
// position, the player's three choices, the decoration stage's flags and bite counter.
// Created on first use and kept for the whole run; never saved.
#pragma once

#include "platform/runtime/math.hpp"

#include <cstdint>

class GameManager {
public:
    static GameManager& Instance()
    {
        static GameManager instance;  // everything runs on the main loop: no guard needed
        return instance;
    }

    float i_timer = 0;            // seconds left on the cooking clock
    bool i_time = false;          // the clock stands still
    bool p_sugar = false;         // the stirred sugar layer is fading out
    candy::Vec3 is_old_position;  // where the dragged kitchen item stood at the press
    std::int32_t fr = 0;          // chosen flavour, 1..6
    std::int32_t candi = 0;       // chosen candy shape, 1..8
    std::int32_t stik = 0;        // chosen stick, 1..6
    bool b_1 = false;             // a letter is on the candy
    bool b_2 = false;             // a fun shape is on the candy
    bool b_3 = false;             // a colour is on the candy
    bool b_eat = false;           // taps on the candy take bites
    std::int32_t eat = 0;         // bites taken

private:
    GameManager() = default;
};
