// What the game's SVG loader can take: it trusts the numbers it is given, in single precision,
// and crashed on a drawing whose numbers were far beyond any the art is made of. Every drawing is
// checked before it is rasterised. Plain text in: no SDL here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace candy::sdl {

// Why the loader cannot take `svg` (the line, the element and the attribute), or nothing when it
// can. Refused: what the loader would read otherwise than this check and the art library do (a
// NUL byte, a root other than the text's first "<svg", its size written another way, a number
// of more than 40 characters, more than 100 attributes, groups nested more than 64 deep); a
// number beyond a float; coordinates and lengths more than 8 times the drawing's size from its
// viewBox (800% for a gradient's place); a radial gradient under 0.1% of its shape, and a
// gradient of one stop; a turn of more than 360 degrees; a transform other than translate,
// scale, rotate and matrix; transforms that, with those around them, scale by more than 1000 or
// less than 1/1000, or move beyond 8 times the drawing's size.
std::optional<std::string> svg_beyond_loader(std::string_view svg);

}  // namespace candy::sdl
