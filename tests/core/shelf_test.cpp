// The shelf of candies made, opened from the main page's jar (and from the parents' corner),
// played headless through the real scenes.
#include "core/panels.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/ui.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace candy;
using candy::test::GameFixture;

namespace {

// A file the album takes for a 512 x 512 PNG; what lies between its chunks it never reads.
std::vector<std::uint8_t> png(std::uint8_t tag)
{
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,   0,   0,
                                   13,   'I', 'H', 'D', 'R',  0,    0,    2,    0,   0,   0,
                                   2,    0,   8,   6,   0,    0,    0,    tag,  tag, tag, tag};
    const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    b.insert(b.end(), std::begin(end), std::end(end));
    return b;
}

void open_main_page(GameFixture& game, int candies)
{
    std::string error;
    for (int i = 0; i < candies; ++i)
        ASSERT_TRUE(game.engine().album().keep(png(static_cast<std::uint8_t>(i)), error)) << error;
    game.start("splash");
    game.step();
    game.world().load_scene("mainpage");
    game.step();
    game.run_seconds(1.2f);
}

void press_and_release(GameFixture& game, Vec2 from, Vec2 to)
{
    game.headless().press_screen(from);
    game.step();
    game.headless().move_screen(to);
    game.step();
    game.headless().release();
    game.run_frames(2);
}

void tap_screen(GameFixture& game, Vec2 p)
{
    press_and_release(game, p, p);
}

Vec2 centre(const PictureShelf::Box& b)
{
    return {b.x + b.w / 2, b.y + b.h / 2};
}

nlohmann::json shelf(GameFixture& game)
{
    return game.engine().dump()["shelf"];
}

constexpr Vec2 kJar{96, 540};

}  // namespace

TEST(Shelf, TheJarOpensTheCandiesNewestFirstPagedByASwipe)
{
    GameFixture game;
    open_main_page(game, 8);
    auto names = shelf(game)["pictures"];
    ASSERT_EQ(names.size(), 8u);
    EXPECT_GT(names[0].get<std::string>(), names[7].get<std::string>()) << "newest first";

    tap_screen(game, kJar);
    auto s = shelf(game);
    ASSERT_TRUE(s["open"].get<bool>());
    EXPECT_EQ(s["pages"], 2);
    auto first_page = nlohmann::json::array();
    for (int i = 0; i < 6; ++i) first_page.push_back(names[i]);
    EXPECT_EQ(s["on_page"], first_page);

    press_and_release(game, {600, 600}, {200, 620});  // a swipe to the left: the next page
    EXPECT_EQ(shelf(game)["page"], 1);
    EXPECT_EQ(shelf(game)["on_page"], nlohmann::json::array({names[6], names[7]}));
    press_and_release(game, {600, 600},
                      {560, 610});  // a small slip is no swipe, and no candy there
    EXPECT_EQ(shelf(game)["page"], 1);
    press_and_release(game, {200, 600}, {600, 600});  // back to the first
    EXPECT_EQ(shelf(game)["page"], 0);

    tap_screen(game, centre(PictureShelf::thumb(1)));
    EXPECT_EQ(shelf(game)["big"], names[1]);
    tap_screen(game, centre(PictureShelf::big_box()));
    EXPECT_TRUE(shelf(game)["big"].is_null());
    tap_screen(game, centre(PictureShelf::thumb(0)));
    game.back_key();  // back from the big one to the page
    game.run_frames(8);
    EXPECT_TRUE(shelf(game)["big"].is_null());
    EXPECT_TRUE(shelf(game)["open"].get<bool>());
    game.back_key();  // and closes the shelf
    game.run_frames(4);
    EXPECT_FALSE(shelf(game)["open"].get<bool>());

    // Neither the back key nor a tap reached the page under the shelf.
    EXPECT_EQ(game.find("exit").position(), (Vec3{8, 0, 0}));
    EXPECT_FALSE(game.world().find_any("loadingpanel")->active_self());
    EXPECT_EQ(game.engine().album().pictures().size(), 8u) << "children delete nothing";
}

TEST(Shelf, EmptyItOpensOnEmptyPlacesAndATapOutsideClosesIt)
{
    GameFixture game;
    open_main_page(game, 0);
    tap_screen(game, kJar);
    auto s = shelf(game);
    ASSERT_TRUE(s["open"].get<bool>());
    EXPECT_EQ(s["on_page"], nlohmann::json::array());
    for (const auto& d : game.engine().draw_list().overlay) EXPECT_NE(d.kind, DrawKind::UiText);
    tap_screen(game, centre(PictureShelf::thumb(0)));
    EXPECT_TRUE(shelf(game)["big"].is_null());
    tap_screen(game, {360, 1220});  // below the shelf
    EXPECT_FALSE(shelf(game)["open"].get<bool>());
    EXPECT_EQ(game.scene(), "mainpage");
}

std::size_t clicks(GameFixture& game)
{
    const auto& shots = game.engine().audio().one_shots();
    return static_cast<std::size_t>(std::count(shots.begin(), shots.end(), "click"));
}
int main_clicks(GameFixture& game)
{
    return game.find("click").require<AudioSource>().plays();
}

// The shelf has a close mark of its own and a dot a page that a finger can take: a tap on a dot
// turns to its page (the shelf stays), a tap on the dot of the page shown does nothing. Every
// tap that does something clicks at once, the jar's too.
TEST(Shelf, ItsDotsTurnThePagesAndItsCloseMarkClosesIt)
{
    GameFixture game;
    open_main_page(game, 14);
    tap_screen(game, kJar);
    ASSERT_TRUE(shelf(game)["open"].get<bool>());
    EXPECT_EQ(main_clicks(game), 1) << "the jar answers";
    ASSERT_EQ(shelf(game)["pages"], 3);
    auto drawn = [&](const std::string& object) {
        for (const auto& d : game.engine().draw_list().overlay)
            if (d.object == object) return true;
        return false;
    };
    EXPECT_TRUE(drawn("shelf/close"));
    EXPECT_TRUE(drawn("shelf/page3"));
    for (int page = 0; page < 3; ++page) {
        PictureShelf::Box dot = PictureShelf::dot_box(page, 3);
        EXPECT_GE(dot.w, 96.0f) << "a dot a finger can take";
        EXPECT_GE(dot.h, 96.0f);
    }

    tap_screen(game, centre(PictureShelf::dot_box(2, 3)));
    EXPECT_TRUE(shelf(game)["open"].get<bool>());
    EXPECT_EQ(shelf(game)["page"], 2);
    EXPECT_EQ(clicks(game), 1u);
    tap_screen(game, centre(PictureShelf::dot_box(2, 3)));  // the page shown: nothing
    EXPECT_EQ(shelf(game)["page"], 2);
    EXPECT_EQ(clicks(game), 1u);
    tap_screen(game, centre(PictureShelf::dot_box(0, 3)));
    EXPECT_EQ(shelf(game)["page"], 0);
    EXPECT_EQ(clicks(game), 2u);

    tap_screen(game, centre(PictureShelf::thumb(0)));  // big, and back with the close mark
    ASSERT_FALSE(shelf(game)["big"].is_null());
    EXPECT_TRUE(drawn("shelf/close"));
    tap_screen(game, centre(PictureShelf::close_box()));
    EXPECT_TRUE(shelf(game)["big"].is_null());
    EXPECT_TRUE(shelf(game)["open"].get<bool>());
    tap_screen(game, centre(PictureShelf::close_box()));
    EXPECT_FALSE(shelf(game)["open"].get<bool>());
    EXPECT_EQ(clicks(game), 5u);
    EXPECT_EQ(game.scene(), "mainpage");
    EXPECT_EQ(main_clicks(game), 1) << "nothing under the shelf was tapped";
}

// The jar on the main page shows what is in it: the newest three candies, newest first, and
// nothing but its empty glass before the first.
TEST(Shelf, TheJarShowsTheNewestCandiesKept)
{
    auto jar = [](GameFixture& game) {
        std::vector<std::string> shown;
        for (int i = 1; i <= 3; ++i) {
            const auto& image = game.find("jar_candy" + std::to_string(i)).require<UIImage>();
            if (image.enabled()) shown.push_back(image.dump_state()["sprite"]);
        }
        return shown;
    };
    for (int kept : {0, 2, 5}) {
        SCOPED_TRACE(std::to_string(kept) + " kept");
        GameFixture game;
        open_main_page(game, kept);
        std::vector<std::string> newest;
        for (const auto& p : game.engine().album().pictures())
            if (newest.size() < 3) newest.push_back(p.name);
        EXPECT_EQ(jar(game), newest);
        EXPECT_EQ(game.find("Jar").require<UIImage>().sprite, kept ? "jar" : "jar_empty");
    }
}

TEST(Shelf, GrownUpsDeleteOneOrAllAndTakeOneOutThroughTheGate)
{
    GameFixture game;
    open_main_page(game, 3);
    auto names = shelf(game)["pictures"];
    tap_screen(game, {64, 70});
    ASSERT_TRUE(candy::grown_up_gate(game.engine())->script("answer"));
    ASSERT_TRUE(game.run_until_scene("parents", 1.0f));
    game.run_seconds(0.5f);  // the gate keeps the taps a moment after it closes

    tap_screen(game, {360, 191 + 92.0f * 8});  // the candies made
    ASSERT_TRUE(shelf(game)["open"].get<bool>());
    EXPECT_TRUE(shelf(game)["for_parents"].get<bool>());
    tap_screen(game, centre(PictureShelf::thumb(0)));
    tap_screen(game, centre(PictureShelf::save_box()));
    ASSERT_TRUE(candy::grown_up_gate(game.engine())->up());
    ASSERT_TRUE(candy::grown_up_gate(game.engine())->script("answer"));
    game.run_seconds(0.5f);
    // Natively nothing leaves the game: the picture is a file already, and the note says where,
    // in words that can be read (dark on a light card, not on the dim).
    const Album::Picture first = game.engine().album().pictures().front();
    EXPECT_EQ(game.log().count("candies: " + first.name + " is a file already, at " +
                               first.file.string() + " (nothing copied)"),
              1u);
    EXPECT_EQ(game.log().count("candies: " + first.name + " taken out of the game"), 0u);
    game.step();
    const auto& overlay = game.engine().draw_list().overlay;
    auto note = std::find_if(overlay.begin(), overlay.end(), [&](const DrawItem& d) {
        return d.kind == DrawKind::UiText && d.text.rfind("Kept at", 0) == 0;
    });
    ASSERT_NE(note, overlay.end());
    // Wrapped to fit its card, the file's name whole on its own last line.
    EXPECT_EQ(note->text.substr(note->text.rfind('\n') + 1), first.name) << note->text;
    std::string said = note->text;
    std::erase(said, '\n');
    EXPECT_NE(said.find(first.file.parent_path().string()), std::string::npos) << note->text;
    Color under{1, 1, 1, 1};  // the brightest the game could be under the shelf
    for (auto d = overlay.begin(); d != note; ++d)
        if (d->kind == DrawKind::UiImage && d->sprite.empty() && d->x <= note->x &&
            d->y <= note->y && d->x + d->w >= note->x + note->w &&
            d->y + d->h >= note->y + note->h) {
            const float a = d->color.a;
            under = {d->color.r * a + under.r * (1 - a), d->color.g * a + under.g * (1 - a),
                     d->color.b * a + under.b * (1 - a), 1};
        }
    auto luminance = [](Color c) {
        auto lin = [](float v) {
            return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    const float lighter = std::max(luminance(under), luminance(note->color));
    const float darker = std::min(luminance(under), luminance(note->color));
    EXPECT_GE((lighter + 0.05f) / (darker + 0.05f), 4.5f);  // the contrast a small text needs
    tap_screen(game, centre(PictureShelf::delete_box()));
    EXPECT_EQ(game.engine().album().pictures().size(), 2u);
    EXPECT_EQ(shelf(game)["on_page"], nlohmann::json::array({names[1], names[2]}));
    game.back_key();
    game.run_frames(4);
    EXPECT_FALSE(shelf(game)["open"].get<bool>());
    EXPECT_EQ(game.scene(), "parents");
    game.run_seconds(0.5f);

    tap_screen(game, {360, 191 + 92.0f * 9});  // delete all: asks once more
    EXPECT_EQ(game.engine().album().pictures().size(), 2u);
    tap_screen(game, {360, 191 + 92.0f * 9});
    EXPECT_TRUE(game.engine().album().pictures().empty());
}
