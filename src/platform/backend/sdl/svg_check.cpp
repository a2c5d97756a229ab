#include "platform/backend/sdl/svg_check.hpp"

#include "platform/backend/sdl/svg_text.hpp"
#include "platform/render/art_library.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace candy::sdl {

namespace {

using namespace svg_text;

// The game's drawings keep within three times their own size (a backdrop's rays reach out of
// it), turn by less than a half turn, scale by 1 at most and a quarter at least, and use no
// gradient smaller than half its shape. These bounds leave room for any drawing of that kind
// and keep the loader's single-precision sums (a gradient's box is a coordinate squared) far
// from the float's end, where they became NaN and indexed memory: a path out at 1e38 filled
// with a gradient crashed it.
constexpr double kReach = 8;                   // coordinates and lengths, in drawings' sizes
constexpr double kMostPercent = 100 * kReach;  // a gradient's place, in percent of its shape
constexpr double kMostScale = 1000, kLeastScale = 1.0 / 1000;
constexpr double kMostTurn = 360;             // degrees
constexpr double kLeastGradientRadius = 0.1;  // percent of its shape (or a thousandth of one)

// Attributes whose values hold no length or position (colours, names, links, keywords).
bool holds_no_length(std::string_view name)
{
    for (std::string_view n :
         {"fill", "stroke", "stop-color", "color", "flood-color", "lighting-color", "id", "class",
          "href", "xlink:href", "stroke-linejoin", "stroke-linecap", "fill-rule", "clip-rule",
          "gradientUnits", "spreadMethod", "display", "visibility"})
        if (name == n) return true;
    return name.substr(0, 5) == "xmlns";
}

class Limits {
public:
    // The drawing's box: its viewBox, or its width and height.
    Limits(double x, double y, double size) : x_(x), y_(y), reach_(kReach * size) {}

    // Why one attribute of element `element` is beyond what the loader can take, its transform
    // (one in effect) made `m` once the attribute is read.
    std::optional<std::string> attribute(std::string_view element, std::string_view name,
                                         std::string_view value, Matrix& m) const
    {
        if (name == "style") return style(element, value, m);
        if (name == "transform") return transform(value, m, kMostScale);
        // A gradient's own transform puts the unit box on its shape's box: it scales by as
        // much as a shape's size.
        if (name == "gradientTransform") {
            Matrix own = kIdentity;
            return transform(value, own, std::max(kMostScale, reach_));
        }
        if (holds_no_length(name)) return std::nullopt;
        if (name == "d") return path(value);
        return numbers(element, name, value);
    }

private:
    // A style="name: value; ..." holds attributes too.
    std::optional<std::string> style(std::string_view element, std::string_view text,
                                     Matrix& m) const
    {
        auto trim = [](std::string_view v) {
            while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
            while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
            return v;
        };
        while (!text.empty()) {
            const std::size_t end = std::min(text.find(';'), text.size());
            const std::string_view one = text.substr(0, end);
            const std::size_t colon = one.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view name = trim(one.substr(0, colon));
                if (auto problem = attribute(element, name, trim(one.substr(colon + 1)), m))
                    return std::string(name) + ": " + *problem;
            }
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        return std::nullopt;
    }

    std::optional<std::string> length(double v) const
    {
        if (std::fabs(v) <= reach_ + std::max(std::fabs(x_), std::fabs(y_))) return std::nullopt;
        return shown(v) + " lies beyond " + shown(kReach) + " times the drawing's size";
    }

    // Every number of a value (a unit or a percent sign after it), past the names in it.
    std::optional<std::string> numbers(std::string_view element, std::string_view name,
                                       std::string_view value) const
    {
        std::size_t at = 0;
        while (at < value.size()) {
            const char c = value[at];
            if (is_space(c) || c == ',' || c == '(' || c == ')') {
                ++at;
                continue;
            }
            const bool sign = c == '-' || c == '+';
            const char first = sign && at + 1 < value.size() ? value[at + 1] : c;
            if (!std::isdigit(static_cast<unsigned char>(first)) && first != '.') {
                // A name or a colour: to the next gap.
                while (at < value.size() && !is_space(value[at]) && value[at] != ',' &&
                       value[at] != '(' && value[at] != ')')
                    ++at;
                continue;
            }
            const std::optional<double> v = read_number(value, at);
            if (!v) return "a number the loader cannot hold";
            const bool percent = at < value.size() && value[at] == '%';
            if (percent) {
                if (std::fabs(*v) > kMostPercent)
                    return shown(*v) + "% lies beyond " + shown(kMostPercent) + "%";
            } else if (auto problem = length(*v)) {
                return problem;
            }
            if (element == "radialGradient" && name == "r" &&
                !(*v >= (percent ? kLeastGradientRadius : kLeastGradientRadius / 100)))
                return "a gradient's radius of " + shown(*v) + (percent ? "%" : "") +
                       " is less than " + shown(kLeastGradientRadius) + "% of its shape";
            while (at < value.size() && std::isalpha(static_cast<unsigned char>(value[at])))
                ++at;  // a unit
            if (percent) ++at;
        }
        return std::nullopt;
    }

    std::optional<std::string> path(std::string_view d) const
    {
        Numbers n(d);
        while (!n.done()) {
            if (n.letter()) continue;
            const std::optional<double> v = n.next();
            if (!v) return "a number the loader cannot hold";
            if (auto problem = length(*v)) return problem;
        }
        return std::nullopt;
    }

    // A transform list, each function in bounds and `m` made with it, scaling by `most` at most.
    std::optional<std::string> transform(std::string_view text, Matrix& m, double most) const
    {
        std::optional<std::string> problem;
        auto each = [&](const TransformStep& step) {
            const auto& v = step.v;
            if (step.name == "rotate" && std::fabs(v[0]) > kMostTurn)
                problem = "turns by more than " + shown(kMostTurn) + " degrees";
            for (int i = 0; i < step.count && !problem; ++i) {
                const bool factor = step.name == "scale" || (step.name == "matrix" && i < 4);
                const bool place = step.name == "translate" || (step.name == "matrix" && i >= 4) ||
                                   (step.name == "rotate" && i > 0);
                if (factor && step.name == "scale" &&
                    !(std::fabs(v[i]) >= kLeastScale && std::fabs(v[i]) <= most))
                    problem = "scales by " + shown(v[i]) + ", not from 1/" + shown(kMostScale) +
                              " to " + shown(most);
                else if (factor && std::fabs(v[i]) > most)
                    problem = "scales by more than " + shown(most);
                else if (place)
                    problem = length(v[i]);
            }
            if (problem) problem = std::string(step.text) + " " + *problem;
            return !problem;
        };
        const std::optional<Matrix> t = transform_matrix(text, each);
        if (problem) return problem;
        if (!t)
            return "\"" + std::string(text.substr(0, 60)) +
                   "\" is not a list of translate, scale, rotate and matrix";
        m = times(m, *t);
        // With the transforms it lies in: no more than the bounds of one.
        const double det = m[0] * m[3] - m[1] * m[2];
        for (int i = 0; i < 4; ++i)
            if (std::fabs(m[i]) > most)
                return "with the transforms around it, scales by more than " + shown(most);
        if (!(std::fabs(det) >= kLeastScale * kLeastScale))
            return "with the transforms around it, scales by less than 1/" + shown(kMostScale);
        for (int i = 4; i < 6; ++i)
            if (auto far = length(m[i])) return "with the transforms around it, moves to " + *far;
        return std::nullopt;
    }

    static std::string shown(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    double x_, y_, reach_;
};

// The loader reads no more attributes of an element than this (127, in its own terms).
constexpr int kMostAttributes = 100;
// Nor does it keep groups nested deeper than 127 apart; the game's art nests two.
constexpr std::size_t kMostGroups = 64;

// An element's attributes as the loader reads them: a name up to a space or '=', then anything
// up to a quote, the value up to the same quote (or to the end). A '/' where a name would start
// ends the element there (`closed`).
template <class Each>
std::optional<std::string> each_attribute(std::string_view tag, bool& closed, Each each)
{
    std::size_t at = 0;
    for (int count = 0; at < tag.size(); ++count) {
        while (at < tag.size() && is_space(tag[at])) ++at;
        if (at >= tag.size()) break;
        if (tag[at] == '/') {
            closed = true;
            break;
        }
        if (count == kMostAttributes) return "more than " + std::to_string(count) + " attributes";
        const std::size_t name_start = at;
        while (at < tag.size() && !is_space(tag[at]) && tag[at] != '=') ++at;
        const std::string_view name = tag.substr(name_start, at - name_start);
        const std::size_t quote = tag.find_first_of("\"'", std::min(at + 1, tag.size()));
        if (quote == std::string_view::npos) break;
        const std::size_t close = tag.find(tag[quote], quote + 1);
        const std::string_view value =
            tag.substr(quote + 1, close == std::string_view::npos ? close : close - quote - 1);
        if (auto problem = each(name, value)) return problem;
        if (close == std::string_view::npos) break;
        at = close + 1;
    }
    return std::nullopt;
}

// The drawing's own units as the loader reads them from the root's attributes (the last of a
// name counts; plain decimal numbers from the first character, "px" allowed): where its
// viewBox starts and its larger side. Nothing when they are not the size the art library read
// from the header, `header`, or the viewBox is scaled onto it by more than the bounds of a
// transform: the loader would draw another size, or none.
struct Units {
    double x, y, size;
};
std::optional<Units> root_units(std::string_view attributes, Vec2 header)
{
    auto plain = [](std::string_view text) {
        return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                 text[0] == '.' || text[0] == '-' || text[0] == '+');
    };
    auto length = [&](std::string_view text) -> std::optional<double> {
        Numbers n(text);
        const std::optional<double> v = plain(text) ? n.next() : std::nullopt;
        if (v && !n.done() && !(n.letter() == 'p' && n.letter() == 'x')) return std::nullopt;
        return n.done() ? v : std::nullopt;
    };
    std::optional<std::string_view> width, height;
    std::optional<std::array<double, 4>> box;
    bool closed = false, readable = true;
    (void)each_attribute(attributes, closed, [&](std::string_view name, std::string_view value) {
        if (name == "width") width = value;
        if (name == "height") height = value;
        if (name == "viewBox") {
            // Fewer than four numbers end the loader's reading of the element's attributes.
            Numbers n(value);
            box.emplace();
            for (double& v : *box)
                if (auto got = n.next())
                    v = *got;
                else
                    readable = false;
            readable = readable && plain(value) && n.done() && (*box)[2] > 0 && (*box)[3] > 0;
        }
        return std::optional<std::string>();
    });
    if (!readable) return std::nullopt;
    const std::optional<double> w = width ? length(*width)
                                    : box ? (*box)[2]
                                          : std::optional<double>();
    const std::optional<double> h = height ? length(*height)
                                    : box  ? (*box)[3]
                                           : std::optional<double>();
    if (!w || !h || static_cast<float>(*w) != header.x || static_cast<float>(*h) != header.y)
        return std::nullopt;
    if (!box) return Units{0, 0, std::max(*w, *h)};
    for (double scale : {*w / (*box)[2], *h / (*box)[3]})
        if (!(scale >= kLeastScale && scale <= kMostScale)) return std::nullopt;
    return Units{(*box)[0], (*box)[1], std::max((*box)[2], (*box)[3])};
}

}  // namespace

std::optional<std::string> svg_beyond_loader(std::string_view svg)
{
    // The loader reads the text up to its first NUL, and a drawing cut there has no size for
    // it (which it does not even free).
    if (const std::size_t nul = svg.find('\0'); nul != std::string_view::npos)
        return "a NUL byte at byte " + std::to_string(nul) + ", where the loader stops reading";
    // The drawing's size as the art library reads it.
    std::string problem;
    const std::optional<Vec2> size = svg_header_size(svg.substr(0, kSvgHeaderBytes), problem);
    if (!size) return problem;
    const std::size_t root = svg.find("<svg");
    std::optional<Limits> limits;

    // Each element as the loader reads it: the text from a '<' to the next '>', the name up to
    // the first space. A group's transform holds for what it holds (not inside <defs>, where
    // the loader skips groups and shapes but still ends a group at "</g>"); a shape's holds
    // for itself; and the <svg> element's, a gradient's or a stop's stays for the rest of the
    // group they are in.
    std::vector<Matrix> groups{kIdentity};
    std::size_t at = 0, line = 1, line_at = 0;
    bool seen_root = false, in_defs = false;
    // The loader gives each stop to the gradient begun last, and reads past a gradient of one.
    std::string gradient;  // where the last gradient begins
    int stops = 0;
    auto gradient_done = [&]() -> std::optional<std::string> {
        if (stops == 1) return gradient + ": a gradient of one stop (the loader reads past it)";
        return std::nullopt;
    };
    while ((at = svg.find('<', at)) != std::string_view::npos) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string_view::npos) break;
        line += static_cast<std::size_t>(std::count(svg.begin() + static_cast<long>(line_at),
                                                    svg.begin() + static_cast<long>(at), '\n'));
        line_at = at;
        const std::size_t open = at;
        std::string_view tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        while (!tag.empty() && is_space(tag.front())) tag.remove_prefix(1);
        if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;  // comments, declarations
        const bool ends = tag[0] == '/';
        if (ends) tag.remove_prefix(1);
        std::size_t name_end = 0;
        while (name_end < tag.size() && !is_space(tag[name_end])) ++name_end;
        // "<g/>" is no group to the loader, nor "<svg/>" a drawing.
        const std::string_view element = tag.substr(0, name_end);
        if (ends) {
            if (element == "g" && groups.size() > 1) groups.pop_back();
            if (element == "defs") in_defs = false;
            continue;
        }
        bool closed = false;
        const std::string here =
            "line " + std::to_string(line) + ", <" + std::string(element) + ">";
        // The loader takes its size from the first <svg> element, the art library from the
        // first "<svg" of the text: the two must be one, the only one.
        if (!seen_root && (element != "svg" || open != root))
            return here + ": not the <svg> element the drawing starts with";
        if (seen_root && element == "svg") return here + ": a drawing inside the drawing";
        if (!seen_root) {
            const std::optional<Units> units = root_units(tag.substr(name_end), *size);
            if (!units) return here + ": a width, height or viewBox the loader reads otherwise";
            if (std::max(std::fabs(units->x), std::fabs(units->y)) > kReach * units->size)
                return here + " viewBox: starts beyond " +
                       std::to_string(static_cast<int>(kReach)) + " times the drawing's size";
            limits.emplace(units->x, units->y, units->size);
        }
        if (element == "linearGradient" || element == "radialGradient") {
            if (auto problem = gradient_done()) return problem;
            gradient = here;
            stops = 0;
        } else if (element == "stop" && !gradient.empty()) {
            ++stops;
        }
        Matrix m = groups.back();
        auto problem = each_attribute(
            tag.substr(name_end), closed, [&](std::string_view name, std::string_view value) {
                if (!seen_root && (name == "viewBox" || name == "width" || name == "height"))
                    return std::optional<std::string>();
                auto why = limits->attribute(element, name, value, m);
                if (why) why = here + " " + std::string(name) + ": " + *why;
                return why;
            });
        if (problem) return problem;
        seen_root = true;
        if (element == "svg" || element == "linearGradient" || element == "radialGradient" ||
            element == "stop") {
            groups.back() = m;
        } else if (element == "g" && !in_defs && !closed) {
            if (groups.size() > kMostGroups)
                return here + ": groups nested more than " + std::to_string(kMostGroups) + " deep";
            groups.push_back(m);
        } else if (element == "defs") {
            in_defs = !closed;
        }
    }
    if (auto problem = gradient_done()) return problem;
    if (!seen_root) return "the <svg> element does not end";
    return std::nullopt;
}

}  // namespace candy::sdl
