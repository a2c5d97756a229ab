// The panels the game puts over everything (platform/engine/panel.hpp): the grown-up gate in
// front of every way out of the game (none in a build that is not for children,
// -DCANDY_GROWN_UP_GATE=OFF) and, under it, the shelf of the candies kept. The game's assembly
// installs them on its engine; the rest of the game finds them there.
#pragma once

#include "core/gate.hpp"
#include "core/shelf.hpp"
#include "platform/engine/fwd.hpp"

#include <optional>

namespace candy {

// Puts the shelf and the gate over the game, answers System::behind_gate with the gate, and adds
// their sections to the dump ("shelf", "gate"). `gate_seed`: the gate's sums; none, a new series
// each run.
void install_panels(Engine& engine, std::optional<unsigned> gate_seed);

// Null in a build without the gate.
GrownUpGate* grown_up_gate(Engine& engine);
PictureShelf& picture_shelf(Engine& engine);

}  // namespace candy
