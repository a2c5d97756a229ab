// The headless backend's names, for a header that hands a headless run or its events on.
#pragma once

namespace candy {

class Headless;
struct ScriptEvent;

}  // namespace candy
