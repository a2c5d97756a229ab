// Texts fitted to their boxes: smaller first, then broken into lines, never under the smallest
// size a grown-up reads on a small phone.
#include "platform/render/text_fit.hpp"

#include <gtest/gtest.h>

using namespace candy;

namespace {

float widest(const FittedText& f)
{
    float w = 0;
    for (const std::string& l : f.lines) w = std::max(w, text_width(l, f.size));
    return w;
}

TEST(TextFit, ShrinksALittleThenBreaksIntoLinesAndNeverGoesUnderTheSmallest)
{
    const std::string english = "Forget my settings";
    const float one_line = text_width(english, 34);
    // Fits as it is: untouched.
    FittedText f = fit_text(english, one_line * 1.1f, 88, 34);
    EXPECT_EQ(f.size, 34);
    EXPECT_EQ(f.lines, std::vector<std::string>{english});
    // A little too wide: set a little smaller, still one line.
    f = fit_text(english, one_line * 0.9f, 88, 34);
    EXPECT_LT(f.size, 34);
    EXPECT_GE(f.size, 34 * 0.8f);
    EXPECT_EQ(f.lines.size(), 1u);
    // Far too wide for one line but two fit in the box: two lines, at the size asked.
    const float box = text_width("Meine Einstellungen", 34) / 0.98f + 1;
    f = fit_text("Meine Einstellungen vergessen", box, 88, 34);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"Meine Einstellungen", "vergessen"}));
    EXPECT_EQ(f.size, 34);
    EXPECT_TRUE(f.fits);
    EXPECT_LE(widest(f), box);
    EXPECT_LE(f.lines.size() * line_height(f.size), 88.5f);
    // Nothing fits: the smallest size, and it says so.
    f = fit_text("Удалить все конфеты немедленно и навсегда", 100, 30, 34);
    EXPECT_EQ(f.size, kSmallestText);
    EXPECT_FALSE(f.fits);
    // A text asked smaller than the smallest stays as asked.
    EXPECT_EQ(fit_text("1 / 5", 300, 50, 20).size, 20);
}

TEST(TextFit, WrapsAtSpacesKeepsItsOwnBreaksAndCutsAWordTooLong)
{
    const auto lines = wrap_text("aaa bbb\n\nccc", text_width("aaa bbb", 24) * 1.1f, 24);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaa bbb", "", "ccc"}));
    // An address longer than a line is cut where the line ends, between whole letters.
    const std::string path = "/home/someone/.local/share/candy/candies/candy-0001.png";
    const float w = text_width("/home/someone/", 24);
    const auto cut = wrap_text("Kept at " + path, w, 24);
    std::string joined;
    for (const std::string& l : cut) {
        EXPECT_LE(text_width(l, 24), w) << l;
        EXPECT_FALSE(l.empty());
        joined += l;
    }
    EXPECT_EQ(joined, "Kept at" + path);
    // Two-byte letters are measured as one letter each, not cut in the middle.
    for (const std::string& l : wrap_text("Фабрика", text_width("Фаб", 24) + 1, 24))
        EXPECT_EQ(l.size() % 2, 0u) << l;
}

TEST(TextFit, MeasuresByTheFontsOwnWidths)
{
    EXPECT_GT(text_width("W", 24), text_width("i", 24));
    EXPECT_FLOAT_EQ(text_width("ab", 48), 2 * text_width("ab", 24));
    EXPECT_GT(text_width("ж", 24), 0);
    // A character the font lacks is counted wide, never as nothing.
    EXPECT_GE(text_width("\xe4\xb8\xad", 24), text_width("M", 24) * 0.9f);
    EXPECT_NEAR(line_height(24), 24 * 1.16f, 0.1f);
}

}  // namespace
