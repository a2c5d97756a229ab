// The album's name, for a header that hands the kept pictures on by reference.
#pragma once

namespace candy {

class Album;

}  // namespace candy
