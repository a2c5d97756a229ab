// A panel the game puts over everything it draws, ads included (its grown-up gate, its shelf of
// kept candies). The engine runs each at step 2, before the game and the ads see the frame's
// input, the topmost first, and draws each at step 8 over the ads' overlays, the topmost last.
// A panel takes the frame's touches from the moment it opens (ModalInput), and goes with nothing
// done when the scene it was opened from goes or a full-screen ad comes up.
#pragma once

#include "platform/input/fwd.hpp"
#include "platform/layout/fwd.hpp"
#include "platform/render/fwd.hpp"

#include <string>

namespace candy {

class Panel {
public:
    virtual ~Panel() = default;
    // This frame's input, before anything else sees it; `now`: the game's clock, every frame,
    // up or not.
    virtual void handle_input(InputState& in, const SafeFrame& frame, double now) = 0;
    virtual void overlay(DrawList& list) const = 0;
    // Goes, with nothing done, for a reason of the game's: "its scene has gone", "an ad came up".
    virtual void close_for(const std::string& why) = 0;
};

}  // namespace candy
