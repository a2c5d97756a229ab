// The text of an SVG as the game's SVG loader reads it: its white space, its numbers and its
// transform lists. Shared by the strips of a drawing (svg_window.cpp) and the check of what the
// loader can take (svg_check.cpp). Private to the SDL backend; plain text, no SDL.
#pragma once

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace candy::sdl::svg_text {

// White space as the SVG loader knows it.
inline bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The number written at `at` in `text` (a plus sign allowed, as the SVG loader allows it), moving
// `at` past it; nothing when there is none the loader can hold (finite, within a float's range).
inline std::optional<double> read_number(std::string_view text, std::size_t& at)
{
    const std::size_t from = at < text.size() && text[at] == '+' ? at + 1 : at;
    if (from != at && from < text.size() && text[from] == '-') return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data() + from, text.data() + text.size(), v);
    // The loader reads 63 characters of a number and drops the rest (its exponent too).
    constexpr long kMostCharacters = 40;
    if (ec != std::errc() || !(std::fabs(v) <= std::numeric_limits<float>::max()) ||
        end - (text.data() + from) > kMostCharacters)
        return std::nullopt;
    at = static_cast<std::size_t>(end - text.data());
    return v;
}

// The numbers of an attribute value, read in order (commas and spaces between them).
class Numbers {
public:
    explicit Numbers(std::string_view text) : text_(text) {}
    void skip()
    {
        while (at_ < text_.size() && (is_space(text_[at_]) || text_[at_] == ',')) ++at_;
    }
    // The next number, when it is one the SVG loader can hold (finite, within a float's range).
    std::optional<double> next()
    {
        skip();
        return read_number(text_, at_);
    }
    // The next letter, when one comes before the next number.
    std::optional<char> letter()
    {
        skip();
        if (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])))
            return text_[at_++];
        return std::nullopt;
    }
    bool done()
    {
        skip();
        return at_ >= text_.size();
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y + m[5]
using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

inline Matrix times(const Matrix& m, const Matrix& t)  // m, then t inside it
{
    return {m[0] * t[0] + m[2] * t[1],        m[1] * t[0] + m[3] * t[1],
            m[0] * t[2] + m[2] * t[3],        m[1] * t[2] + m[3] * t[3],
            m[0] * t[4] + m[2] * t[5] + m[4], m[1] * t[4] + m[3] * t[5] + m[5]};
}

// One function of a transform list as written: `rotate(30 50 50)` is "rotate" and 30, 50, 50.
struct TransformStep {
    std::string_view name, text;
    std::array<double, 6> v{};
    int count = 0;
};

// A transform list (translate, scale, rotate, matrix) as one matrix, each function shown to
// `each` first (which may refuse it); nothing when it is no such list or one was refused.
template <class Each>
std::optional<Matrix> transform_matrix(std::string_view transform, Each each)
{
    Matrix m = kIdentity;
    std::size_t at = 0;
    while (true) {
        while (at < transform.size() && (is_space(transform[at]) || transform[at] == ',')) ++at;
        if (at >= transform.size()) break;
        const std::size_t open = transform.find('(', at), close = transform.find(')', at);
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return std::nullopt;
        TransformStep step;
        step.name = transform.substr(at, open - at);
        step.text = transform.substr(at, close + 1 - at);
        while (!step.name.empty() && is_space(step.name.back())) step.name.remove_suffix(1);
        Numbers n(transform.substr(open + 1, close - open - 1));
        while (!n.done()) {
            auto x = n.next();
            if (!x || step.count == 6) return std::nullopt;
            step.v[step.count++] = *x;
        }
        if (!each(step)) return std::nullopt;
        const auto& v = step.v;
        const int count = step.count;
        if (step.name == "translate" && (count == 1 || count == 2)) {
            m = times(m, {1, 0, 0, 1, v[0], count == 2 ? v[1] : 0});
        } else if (step.name == "scale" && (count == 1 || count == 2)) {
            m = times(m, {v[0], 0, 0, count == 2 ? v[1] : v[0], 0, 0});
        } else if (step.name == "rotate" && (count == 1 || count == 3)) {
            const double a = v[0] * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
            m = times(m, {1, 0, 0, 1, v[1], v[2]});
            m = times(m, {c, s, -s, c, 0, 0});
            m = times(m, {1, 0, 0, 1, -v[1], -v[2]});
        } else if (step.name == "matrix" && count == 6) {
            m = times(m, v);
        } else {
            return std::nullopt;
        }
        at = close + 1;
    }
    return m;
}

}  // namespace candy::sdl::svg_text
