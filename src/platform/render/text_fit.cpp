#include "platform/render/text_fit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace candy {

namespace {

// The next code point of UTF-8 text at `i` (a broken byte counts as one character).
char32_t next_code(std::string_view s, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? b & 0x07u : more == 2 ? b & 0x0Fu : more == 1 ? b & 0x1Fu : b;
    while (more-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    return c;
}

std::vector<std::string_view> split(std::string_view s, char at)
{
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = s.find(at, from);
        out.push_back(s.substr(from, to == std::string_view::npos ? s.npos : to - from));
        if (to == std::string_view::npos) return out;
        from = to + 1;
    }
}

// A word too wide for a line, cut into pieces that fit (each at least one character).
void cut_word(std::string_view word, float w, float size, std::vector<std::string>& out)
{
    std::size_t start = 0, i = 0, last = 0;
    while (i < word.size()) {
        last = i;
        next_code(word, i);
        if (i - start > i - last && text_width(word.substr(start, i - start), size) > w) {
            out.emplace_back(word.substr(start, last - start));
            start = last;
        }
    }
    out.emplace_back(word.substr(start));
}

// A line is kept a fiftieth short of its box: the font library places each letter on a
// fraction of a pixel, and a browser measures in its own way, each a little wider at times.
constexpr float kRoom = 0.98f;

}  // namespace

int FontMetrics::advance_of(char32_t c) const
{
    auto it = std::lower_bound(advances.begin(), advances.end(), c,
                               [](const FontAdvance& a, char32_t v) { return a.code < v; });
    if (it != advances.end() && it->code == c) return it->advance;
    return units_per_em;  // about an "M": never shorter than what is drawn
}

float text_width(std::string_view utf8, float size)
{
    const FontMetrics& m = font_metrics();
    long units = 0;
    for (std::size_t i = 0; i < utf8.size();) units += m.advance_of(next_code(utf8, i));
    return static_cast<float>(units) * size / static_cast<float>(m.units_per_em);
}

float line_height(float size)
{
    const FontMetrics& m = font_metrics();
    return static_cast<float>(m.ascent + m.descent + m.line_gap) * size /
           static_cast<float>(m.units_per_em);
}

namespace {

// wrap_text, saying in `cut` whether a word had to be cut to fit.
std::vector<std::string> wrap(std::string_view text, float w, float size, bool& cut)
{
    w *= kRoom;
    cut = false;
    std::vector<std::string> out;
    for (std::string_view paragraph : split(text, '\n')) {
        std::string line;
        bool any = false;
        for (std::string_view word : split(paragraph, ' ')) {
            if (word.empty()) continue;
            any = true;
            if (!line.empty() && text_width(line + ' ' + std::string(word), size) <= w) {
                line += ' ';
                line += word;
                continue;
            }
            if (!line.empty()) out.push_back(std::move(line));
            line.clear();
            if (text_width(word, size) <= w) {
                line = word;
                continue;
            }
            cut = true;
            cut_word(word, w, size, out);
            line = std::move(out.back());
            out.pop_back();
        }
        if (any || paragraph.empty()) out.push_back(std::move(line));
    }
    return out;
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, float w, float size)
{
    bool cut = false;
    return wrap(text, w, size, cut);
}

FittedText fit_text(std::string_view text, float w, float h, float size)
{
    auto fits = [&](const std::vector<std::string>& lines, float s) {
        if (static_cast<float>(lines.size()) * line_height(s) > h + 0.5f) return false;
        for (const std::string& l : lines)
            if (text_width(l, s) > w * kRoom) return false;
        return true;
    };
    // A step of a reference pixel: no text is set smaller than it needs to be.
    const float least = std::min(size, kSmallestText);
    const std::vector<std::string> own = wrap_text(text, 1e9f, size);
    for (float s = size; s >= std::max(least, size * 0.8f); s -= 1)
        if (fits(own, s)) return {s, own, true};
    // Broken at spaces, down to the smallest size before a word is cut inside itself
    // ("Schlie / ßen"): a smaller whole word reads better than a larger broken one.
    for (bool cuts : {false, true})
        for (float s = size; s >= least; s -= 1) {
            bool cut = false;
            std::vector<std::string> lines = wrap(text, w, s, cut);
            if ((cuts || !cut) && fits(lines, s)) return {s, std::move(lines), true};
        }
    return {least, wrap_text(text, w, least), false};
}

void fit_item(DrawItem& item)
{
    FittedText fitted = fit_text(item.text, item.w, item.h, item.font_size);
    item.font_size = fitted.size;
    item.text.clear();
    for (std::size_t i = 0; i < fitted.lines.size(); ++i) {
        if (i) item.text += '\n';
        item.text += fitted.lines[i];
    }
}

DrawItem fitted_ui_text(float x, float y, float w, float h, std::string text, float size,
                        Color color, std::string object)
{
    DrawItem d = ui_rect(x, y, w, h, color, std::move(object));
    d.kind = DrawKind::UiText;
    d.text = std::move(text);
    d.font_size = size;
    fit_item(d);
    return d;
}

}  // namespace candy
