// The math types in JSON, through the library's own hooks: `j.get<Vec2>()`, `j.get_to(v)`,
// `nlohmann::json j = colour`. Reading is as strict as every field reader (json_file.hpp): no
// bool as a number, nothing beyond a float, a colour's channels from 0 to 1. A wrong value
// throws JsonValueError with only the "what" ("expected [x, y], got a string"); the reader
// that catches it adds the file, the place and the key.
#pragma once

#include "platform/runtime/math.hpp"

#include <nlohmann/json_fwd.hpp>

namespace candy {

// [x, y]
void to_json(nlohmann::json& j, const Vec2& v);
void from_json(const nlohmann::json& j, Vec2& v);
// [x, y, z]; [x, y] leaves z as it was (0 in a new vector).
void to_json(nlohmann::json& j, const Vec3& v);
void from_json(const nlohmann::json& j, Vec3& v);
// [r, g, b, a]; [r, g, b] is opaque.
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);

// [x, y] with both within lo..hi (an input script's positions on the screen).
Vec2 json_vec2(const nlohmann::json& j, float lo, float hi);

}  // namespace candy
