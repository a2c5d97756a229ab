/*
 * Turns the vector and colour types into plain JSON arrays and back. A read checks the array's
 * size before it indexes, then takes the numbers through json_float, so a wrong shape or number
 * ends in JsonValueError.
 */
#include "platform/runtime/math_json.hpp"

#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace candy {

void to_json(nlohmann::json& j, const Vec2& v)
{
    j = nlohmann::json::array({v.x, v.y});
}

void from_json(const nlohmann::json& j, Vec2& v)
{
    v = json_vec2(j, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

Vec2 json_vec2(const nlohmann::json& j, float lo, float hi)
{
    if (!j.is_array() || j.size() != 2)
        throw JsonValueError("expected [x, y], got " + json_shown(j));
    return {json_float(j[0], lo, hi), json_float(j[1], lo, hi)};
}

void to_json(nlohmann::json& j, const Vec3& v)
{
    j = nlohmann::json::array({v.x, v.y, v.z});
}

void from_json(const nlohmann::json& j, Vec3& v)
{
    if (!j.is_array() || (j.size() != 3 && j.size() != 2))
        throw JsonValueError("expected [x, y, z], got " + json_shown(j));
    // The right side is built whole before it is assigned: [3, 4] read into {1, 2, 9} gives {3, 4,
    // 9}, and a number that throws leaves v as it was.
    v = {json_float(j[0]), json_float(j[1]), j.size() == 3 ? json_float(j[2]) : v.z};
}

void to_json(nlohmann::json& j, const Color& c)
{
    j = nlohmann::json::array({c.r, c.g, c.b, c.a});
}

void from_json(const nlohmann::json& j, Color& c)
{
    if (!j.is_array() || (j.size() != 4 && j.size() != 3))
        throw JsonValueError("expected [r, g, b, a], got " + json_shown(j));
    c = {json_float(j[0], 0, 1), json_float(j[1], 0, 1), json_float(j[2], 0, 1),
         j.size() == 4 ? json_float(j[3], 0, 1) : 1.0f};
}

}  // namespace candy
