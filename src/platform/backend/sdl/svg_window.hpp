// A strip of one of the game's SVG drawings, rasterised on its own (the backdrop's edge pieces
// show a hair of themselves): the SVG loader parses and walks every shape of a file whatever
// part of it is asked for, so the shapes that lie wholly outside the strip are left out of the
// text first. Plain text in, plain text out: no SDL here.
#pragma once

#include <string>
#include <string_view>

namespace candy::sdl {

// A box in the drawing's own units (its viewBox), y down.
struct SvgBox {
    float x0, y0, x1, y1;
};

// `svg` without the top-level shapes (rect, circle, ellipse, path) whose painted area, stroke
// and transform included, lies wholly outside `window`. Anything it cannot bound for certain
// (groups, other elements, relative or arc path commands, clips, filters) is kept, so the
// pixels inside the window are those of the whole drawing.
std::string svg_without_shapes_outside(std::string_view svg, SvgBox window);

}  // namespace candy::sdl
