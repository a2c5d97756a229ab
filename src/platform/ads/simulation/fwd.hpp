// The ad simulation's name, for a header that hands it on by reference.
#pragma once

namespace candy::ads {

class Simulation;

}  // namespace candy::ads
