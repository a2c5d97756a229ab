// The parents' corner's text pages as a grown-up reads them on a small phone: drawn headless
// and read back from the screenshot.
#include "core/parents_corner.hpp"
#include "platform/engine/engine.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/text_fit.hpp"
#include "platform/render/ui.hpp"
#include "platform/text/words.hpp"
#include "support/game.hpp"
#include "support/picture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

using namespace candy;
using candy::test::GameFixture;
using candy::test::GameOptions;

namespace {

// The credits' wrapped lines stand clear of each other: between a line's lowest ink (the tails
// of g, p, y) and the next line's highest (capitals, l, h) well over half the letters' size
// is left blank, on the small phones where the page is drawn smallest.
TEST(ParentsCorner, TheCreditsLinesStandClearOfEachOther)
{
    for (auto [w, h] : {std::pair{360, 640}, std::pair{390, 844}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        GameOptions options;
        options.engine.screen_width = w;
        options.engine.screen_height = h;
        GameFixture game(options);
        game.start("parents");
        game.run_frames(2);
        game.find("corner").send("credits");
        game.run_frames(2);
        const auto shot = game.scratch_dir() / "credits.png";
        std::string error;
        ASSERT_TRUE(game.headless().write_screenshot(shot, error)) << error;
        auto picture = candy::test::read_picture(shot);
        ASSERT_TRUE(picture);

        // Screen rows of the line boxes, from their reference pixels through the screen's frame.
        const SafeFrame frame = game.engine().input().safe_frame();
        const float scale = reference_scale(frame).y;
        auto ink_rows = [&](const UIText& t) {
            std::pair<int, int> rows{-1, -1};
            const UiRect r = t.rect();
            const Vec2 lo = reference_to_screen({r.x, r.y}, frame),
                       hi = reference_to_screen({r.x + r.w, r.y + r.h}, frame);
            const int y0 = static_cast<int>(lo.y), y1 = static_cast<int>(hi.y);
            const int x0 = static_cast<int>(lo.x), x1 = static_cast<int>(hi.x);
            for (int y = std::max(y0, 0); y < std::min(y1, picture->height); ++y)
                for (int x = x0; x < x1; ++x) {
                    auto c = picture->at(x, y);
                    if (c[0] + c[1] + c[2] >= 3 * 150) continue;
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                    break;
                }
            return rows;
        };
        const float letters = 24 * scale;
        int pairs = 0;
        for (int i = 0; i + 1 < ParentsCorner::kPageLines; ++i) {
            const auto& a = game.find("line" + std::to_string(i)).require<UIText>();
            const auto& b = game.find("line" + std::to_string(i + 1)).require<UIText>();
            if (a.text.empty() || b.text.empty()) continue;
            auto ra = ink_rows(a), rb = ink_rows(b);
            ASSERT_GE(ra.first, 0) << a.text;
            ASSERT_GE(rb.first, 0) << b.text;
            EXPECT_GE(rb.first - ra.second - 1, 0.6f * letters) << a.text << " / " << b.text;
            ++pairs;
        }
        EXPECT_GT(pairs, 8) << "the credits' first page has wrapped paragraphs";
    }
}

// A paragraph's last line never stands alone at the top of a page: the line before it goes
// over with it, and every word is still there once, in order. A first paragraph of every
// length puts the second's last line on each place of the page in turn.
TEST(ParentsCorner, APagesFirstLineIsNeverAParagraphsLastAlone)
{
    const candy::Words english;
    const std::string closing =
        "This policy was last changed on the fourth of January 2027, a "
        "Monday, and it says so here in words long enough for lines.";
    int moved = 0;
    for (int n = 1; n < 260; ++n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "word ";
        text += "\n\n" + closing;
        const std::vector<std::string> lines = ParentsCorner::page_lines(text, english);
        const auto k = static_cast<std::size_t>(ParentsCorner::kPageLines);
        for (std::size_t at = k; at < lines.size(); at += k)
            EXPECT_FALSE(!lines[at].empty() && !lines[at - 1].empty() &&
                         (at + 1 == lines.size() || lines[at + 1].empty()))
                << n << " words: \"" << lines[at] << "\" alone at the top of a page";
        std::string words, want = text;
        for (const std::string& l : lines)
            if (!l.empty()) words += l + " ";
        std::istringstream a(words), b(want);
        std::vector<std::string> got, wanted;
        for (std::string w; a >> w;) got.push_back(w);
        for (std::string w; b >> w;) wanted.push_back(w);
        EXPECT_EQ(got, wanted) << n;
        const std::size_t plain =
            candy::wrap_text(text.substr(0, text.find('\n')), ParentsCorner::kLineWidth,
                             ParentsCorner::kLineSize)
                .size() +
            1 +
            candy::wrap_text(closing, ParentsCorner::kLineWidth, ParentsCorner::kLineSize).size();
        moved += lines.size() > plain ? 1 : 0;
    }
    EXPECT_GT(moved, 0) << "some length puts the closing's last line first on a page";
}

}  // namespace
