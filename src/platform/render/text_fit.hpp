// A text fitted to its box: the same words in German or Russian run half as long again as in
// English, so a text that is too wide for its box is set smaller, and then broken into lines,
// but never smaller than a grown-up reads on a small phone (kSmallestText). Measured with the
// advance widths of the font the game ships (made from it at build time, text_fit_metrics.cpp):
// the painters draw the lines as given, so the window, the page and the tests agree on them.
#pragma once

#include "platform/render/draw_list.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

// Reference pixels (720 wide): 12 CSS pixels on a 360-pixel-wide phone, the smallest text a
// phone's own settings screens use.
inline constexpr float kSmallestText = 24;

struct FontAdvance {
    char32_t code;
    int advance;  // font units
};

struct FontMetrics {
    int units_per_em;
    int ascent, descent, line_gap;          // font units, descent as a positive depth
    std::span<const FontAdvance> advances;  // by code point

    // The advance of a character the table lacks: a wide letter's, so it is never too short.
    int advance_of(char32_t c) const;
};
const FontMetrics& font_metrics();

// Width of a line of UTF-8 text at `size` reference pixels; the height of a line.
float text_width(std::string_view utf8, float size);
float line_height(float size);

struct FittedText {
    float size = 0;
    std::vector<std::string> lines;
    bool fits = true;  // false: even at kSmallestText it spills out of the box
};

// `text` (lines of its own apart at '\n') at `size` in a box `w` x `h`: one line while it fits
// at no less than a fifth below `size`, else broken at spaces into as many lines as need be,
// from `size` down to kSmallestText (a text asked smaller than that stays as asked).
FittedText fit_text(std::string_view text, float w, float h, float size);

// A UI text item's text fitted to its rectangle: its font size and its lines ('\n' between them)
// as fit_text says. The draw list's texts are all fitted, so a painter breaks no line itself.
void fit_item(DrawItem& item);

// A UI text of `color` in the rectangle x, y, w, h (reference pixels), fitted there: the words
// of the full-screen panels (the grown-up gate, the candy shelf). `object` names it in dumps.
DrawItem fitted_ui_text(float x, float y, float w, float h, std::string text, float size,
                        Color color, std::string object);

// `text` broken at spaces into lines at most `w` wide at `size` (a word wider than that is
// cut); its own line breaks kept, blank lines too.
std::vector<std::string> wrap_text(std::string_view text, float w, float size);

}  // namespace candy
