// The window backend's name, for a header that passes the window's options on by reference.
#pragma once

namespace candy {

struct WindowOptions;

}  // namespace candy
