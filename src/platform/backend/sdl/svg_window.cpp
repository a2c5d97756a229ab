/*
 * Walks the direct children of the root element and copies the text across, leaving out
 * self-closing shapes whose box misses the window. shape_box works out that box from the
 * attributes, widens it for the stroke and then applies the transform. An empty optional from any
 * step means the extent is unknown, and the element is kept. element_end finds where an element
 * stops, so that one with a closing tag is copied whole, its contents never examined.
 */
#include "platform/backend/sdl/svg_window.hpp"

#include "platform/backend/sdl/svg_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

namespace candy::sdl {

namespace {

using namespace svg_text;

// Starts inside out, so the first point added sets both corners: after add(3, 4) the box runs from
// (3, 4) to (3, 4), which does not count as empty.
struct Box {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(float x, float y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool empty() const { return !(x0 <= x1 && y0 <= y1); }
};

// One element's attributes, as written: name="value" (or 'value').
class Attributes {
public:
    explicit Attributes(std::string_view tag) : tag_(tag) {}
    // White space must come before the name, and the equals sign and quote right after it, so
    // asking for `width` passes over `stroke-width`. The result points into the tag's text.
    std::optional<std::string_view> get(std::string_view name) const
    {
        std::size_t at = 0;
        while ((at = tag_.find(name, at)) != std::string_view::npos) {
            const bool starts = at > 0 && is_space(tag_[at - 1]);
            std::size_t eq = at + name.size();
            if (starts && eq + 1 < tag_.size() && tag_[eq] == '=' &&
                (tag_[eq + 1] == '"' || tag_[eq + 1] == '\'')) {
                const std::size_t close = tag_.find(tag_[eq + 1], eq + 2);
                if (close == std::string_view::npos) return std::nullopt;
                return tag_.substr(eq + 2, close - eq - 2);
            }
            at = eq;
        }
        return std::nullopt;
    }
    // A missing attribute gives the fallback; one that is present but is not a single plain number
    // gives nothing.
    std::optional<float> number(std::string_view name, float fallback) const
    {
        auto text = get(name);
        if (!text) return fallback;
        Numbers n(*text);
        auto v = n.next();
        if (!v || !n.done()) return std::nullopt;  // a unit or a percentage: not bounded here
        return static_cast<float>(*v);
    }

private:
    std::string_view tag_;
};

// The path's points, control points included (a curve lies within them). Only the absolute
// move, line, cubic and quadratic commands are bounded.
std::optional<Box> path_box(std::string_view d)
{
    Numbers n(d);
    Box box;
    char command = 0;
    while (!n.done()) {
        if (auto letter = n.letter()) {
            // The command stays in force for the pairs that follow it, so `M 0 0 10 10` adds both
            // points.
            command = *letter;
            if (command == 'Z' || command == 'z') continue;
        }
        int pairs = command == 'M' || command == 'L' ? 1
                    : command == 'Q'                 ? 2
                    : command == 'C'                 ? 3
                                                     : 0;
        // Also reached when numbers come before any command or straight after a Z. The whole path
        // is given up, since a box of only some of its points could be too small.
        if (pairs == 0) return std::nullopt;
        // `M 0 0 C 0 10 20 10 20 0` gives a box from (0, 0) to (20, 10), though the curve only
        // reaches y = 7.5: the box may be too large, which merely keeps a shape.
        for (int i = 0; i < pairs; ++i) {
            auto x = n.next();
            auto y = n.next();
            if (!x || !y) return std::nullopt;
            box.add(static_cast<float>(*x), static_cast<float>(*y));
        }
    }
    if (box.empty()) return std::nullopt;
    return box;
}

// The box around `box` once `transform` moves it.
std::optional<Box> transformed(Box box, std::string_view transform)
{
    const std::optional<Matrix> m =
        transform_matrix(transform, [](const TransformStep&) { return true; });
    if (!m) return std::nullopt;
    Box out;
    // All four corners are needed, because a rotation can make any of them the extreme: rotate(90)
    // takes a box from (0, 0) to (10, 2) to about (-2, 0) to (0, 10).
    for (float x : {box.x0, box.x1})
        for (float y : {box.y0, box.y1})
            out.add(static_cast<float>((*m)[0] * x + (*m)[2] * y + (*m)[4]),
                    static_cast<float>((*m)[1] * x + (*m)[3] * y + (*m)[5]));
    return out;
}

// Where a self-closing shape can paint, or nothing when that is not certain.
std::optional<Box> shape_box(std::string_view name, std::string_view tag)
{
    const Attributes a(tag);
    // Being present is enough to give up; the value is not read.
    for (const char* unbounded : {"clip-path", "mask", "filter", "marker", "style", "class"})
        if (a.get(unbounded)) return std::nullopt;
    Box box;
    if (name == "rect") {
        auto x = a.number("x", 0), y = a.number("y", 0);
        // The fallback of -1 makes a missing size fail the test below, while a missing x or y is
        // simply 0.
        auto w = a.number("width", -1), h = a.number("height", -1);
        if (!x || !y || !w || !h || *w < 0 || *h < 0) return std::nullopt;
        box.add(*x, *y);
        box.add(*x + *w, *y + *h);
    } else if (name == "circle" || name == "ellipse") {
        auto cx = a.number("cx", 0), cy = a.number("cy", 0);
        auto rx = a.number(name == "circle" ? "r" : "rx", -1);
        auto ry = a.number(name == "circle" ? "r" : "ry", -1);
        if (!cx || !cy || !rx || !ry || *rx < 0 || *ry < 0) return std::nullopt;
        box.add(*cx - *rx, *cy - *ry);
        box.add(*cx + *rx, *cy + *ry);
    } else if (name == "path") {
        auto d = a.get("d");
        if (!d) return std::nullopt;
        auto p = path_box(*d);
        if (!p) return std::nullopt;
        box = *p;
    } else {
        return std::nullopt;
    }
    // A stroke reaches half its width out, a mitred corner at most twice its width.
    auto stroke = a.get("stroke");
    if (stroke && *stroke != "none") {
        auto width = a.number("stroke-width", 1);
        if (!width) return std::nullopt;
        // With a width of 3, a rect spanning 10 to 20 is widened to 4 to 26.
        const float out = 2 * std::fabs(*width);
        box.x0 -= out, box.y0 -= out, box.x1 += out, box.y1 += out;
    }
    // Applied after the stroke is added, because the transform scales the stroke too.
    if (auto t = a.get("transform")) return transformed(box, *t);
    return box;
}

// The end of the element that starts at `open` (past its closing tag, nested ones counted), or
// npos.
std::size_t element_end(std::string_view svg, std::size_t open, std::string_view name)
{
    const std::size_t tag_end = svg.find('>', open);
    if (tag_end == std::string_view::npos) return tag_end;
    if (svg[tag_end - 1] == '/') return tag_end + 1;
    int depth = 1;
    std::size_t at = tag_end + 1;
    while (depth > 0) {
        at = svg.find('<', at);
        if (at == std::string_view::npos) return at;
        const bool closing = at + 1 < svg.size() && svg[at + 1] == '/';
        std::string_view rest = svg.substr(at + (closing ? 2 : 1));
        // The character after the name must end it, or `<glyph>` would count as a nested `<g>`.
        const bool same =
            rest.substr(0, name.size()) == name && rest.size() > name.size() &&
            (is_space(rest[name.size()]) || rest[name.size()] == '>' || rest[name.size()] == '/');
        const std::size_t end = svg.find('>', at);
        if (end == std::string_view::npos) return end;
        if (same && closing) --depth;
        // For `<g><g/><g></g></g>` the depth goes 1, 1, 2, 1, 0; the self-closing one adds
        // nothing.
        if (same && !closing && svg[end - 1] != '/') ++depth;
        at = end + 1;
    }
    return at;
}

}  // namespace

std::string svg_without_shapes_outside(std::string_view svg, SvgBox window)
{
    const std::size_t root = svg.find("<svg");
    const std::size_t body = root == std::string_view::npos ? root : svg.find('>', root);
    // Without a complete root tag the text goes back unchanged.
    if (body == std::string_view::npos) return std::string(svg);
    std::string out(svg.substr(0, body + 1));
    out.reserve(svg.size());
    std::size_t at = body + 1;
    while (at < svg.size()) {
        const std::size_t open = svg.find('<', at);
        if (open == std::string_view::npos) break;
        out.append(svg.substr(at, open - at));
        std::size_t name_end = open + 1;
        while (name_end < svg.size() && !is_space(svg[name_end]) && svg[name_end] != '>' &&
               svg[name_end] != '/')
            ++name_end;
        const std::string_view name = svg.substr(open + 1, name_end - open - 1);
        // Closing tags, comments and declarations start with a character that is not a letter;
        // they are copied up to the next `>`.
        const bool element = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0]));
        const std::size_t end = element ? element_end(svg, open, name) : svg.find('>', open);
        if (end == std::string_view::npos) {
            // An element with no end is left for the final append, which copies everything from
            // its `<` on.
            at = open;
            break;
        }
        const std::size_t stop = element ? end : end + 1;
        const std::string_view whole = svg.substr(open, stop - open);
        bool outside = false;
        if (element && whole.size() >= 2 && whole[whole.size() - 2] == '/') {
            // The comparisons are strict, so a shape that only touches the window stays: with x1
            // at 10, a box starting at 10 is kept and one starting at 10.5 is dropped.
            if (auto box = shape_box(name, whole))
                outside = box->x1 < window.x0 || box->x0 > window.x1 || box->y1 < window.y0 ||
                          box->y0 > window.y1;
        }
        if (!outside) out.append(whole);
        at = stop;
    }
    out.append(svg.substr(std::min(at, svg.size())));
    return out;
}

}  // namespace candy::sdl
