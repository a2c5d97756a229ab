#pragma once

#include <stdexcept>
#include <string>

namespace candy {

// A scene lacks something a controller asks for (an object, a sprite, an operation). Thrown
// at the step that needs it; the runtime catches it at the boundary of the call, logs one
// line and goes on.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad input from outside: a scene file, a settings file, an input script, an argument.
// The message names the file and the place in it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace candy
