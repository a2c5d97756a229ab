// The engine's names, for a header that only hands the engine on or keeps a reference to it
// (the backends, the ad simulation): engine.hpp brings in every service it puts together.
#pragma once

namespace candy {

class Engine;
struct EngineOptions;

}  // namespace candy
