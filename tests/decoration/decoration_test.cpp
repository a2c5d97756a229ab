// The decoration stage played through its real scene file: taps and drags at the places the
// scene puts things, at 1/60 s steps, with the mould's choices set beforehand.
#include "app/scene_checker.hpp"
#include "core/drag_clamp.hpp"
#include "core/game_manager.hpp"
#include "core/sprite_button.hpp"
#include "decoration/bite_area.hpp"
#include "decoration/candy_left.hpp"
#include "decoration/decoration_drag.hpp"
#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/renderers.hpp"
#include "platform/runtime/asset_source.hpp"
#include "platform/tween/tween.hpp"
#include "support/game.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using candy::GameObject;
using candy::Vec2;
using candy::Vec3;

// Where the stage sends Next and home (world units). What the player taps otherwise is asked
// of the scene (GameFixture::touch_point).
constexpr Vec2 kNextPlace{2.39f, -2.23f};
constexpr Vec2 kHomePlace{-2.17f, 2.79f};

enum class Family { Letters, Fun, Colours };

const char* panel_button(Family f)
{
    return f == Family::Letters ? "abc" : f == Family::Fun ? "funny" : "colors";
}
// A grid's tile, which passes its item's number.
std::string tile(Family f, int n)
{
    const char* prefix = f == Family::Letters ? "ba_" : f == Family::Fun ? "bf" : "bcg";
    return prefix + std::to_string(n);
}

// A chosen item appears at its family's place by the candy, inside the rectangle it is dragged
// in.
Vec2 home(Family f)
{
    switch (f) {
        case Family::Letters:
            return {-0.45f, 3.55f};
        case Family::Fun:
            return {0.45f, 2.75f};
        case Family::Colours:
            return {1.45f, 3.55f};
    }
    return {};
}

std::string item(Family f, int n)
{
    const char* prefix = f == Family::Letters ? "a" : f == Family::Fun ? "fe_" : "co_";
    return prefix + std::to_string(n);
}

void expect_near(Vec3 got, Vec3 want, float tol = 2e-3f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class DecorationGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameManager& gm = GameManager::instance();
        gm.candy_shape = 3;
        gm.flavour = 2;
        gm.stick = 5;
        game.start("decoration");
        game.run_seconds(1.2f);  // the grids have shrunk away
    }

    // A tap, and time for the button to send its message and take the next press.
    void tap(Vec2 at, float then = 0.45f)
    {
        game.tap(at);
        game.run_seconds(then);
    }
    void open(Family f)
    {
        // The button sends its message a few frames after the tap; the grid then takes 1 s.
        tap(game.touch_point(panel_button(f)), 1.2f);
    }
    // Opens the family's grid and taps item n in it.
    void place(Family f, int n)
    {
        open(f);
        tap(game.touch_point(tile(f, n)), 0.5f);
    }
    void place_one_of_each()
    {
        place(Family::Letters, 1);
        place(Family::Fun, 1);
        place(Family::Colours, 1);
    }
    void finish()
    {
        find("Decoration").send("nextbutton");
        game.run_seconds(1.1f);
    }

    GameObject& find(const std::string& name) { return game.find(name); }
    bool shown(const std::string& name)
    {
        return find(name).require<candy::SpriteRenderer>().enabled();
    }
    std::size_t handlers(const std::string& name)
    {
        return find(name).get_all<DecorationDrag>().size();
    }
    bool tweening(const std::string& name, candy::TweenKind kind)
    {
        return game.engine().tweens().running(find(name), kind);
    }
    int masks()
    {
        int n = 0;
        game.world().for_each_component<candy::SpriteMask>([&](candy::SpriteMask&) { ++n; });
        return n - 1;  // the template itself
    }

    candy::test::GameFixture game;
};

// [SECTION] Entering the scene

TEST_F(DecorationGame, EntryShowsTheChosenCandyAndClearsEveryEarlierState)
{
    EXPECT_EQ(find("fillcandy").require<candy::SpriteRenderer>().sprite(), "c3_2");
    EXPECT_EQ(find("stick").require<candy::SpriteRenderer>().sprite(), "s5");
    place_one_of_each();
    finish();
    tap({0.3f, 2.5f}, 0.1f);
    ASSERT_EQ(GameManager::instance().bites, 1);

    // Come back into the scene with letters shown, flags set and a bite taken.
    GameManager::instance().letter_placed = GameManager::instance().fun_shape_placed = true;
    game.start("decoration");
    game.run_seconds(1.2f);
    const GameManager& gm = GameManager::instance();
    EXPECT_FALSE(gm.letter_placed || gm.fun_shape_placed || gm.colour_placed || gm.eating);
    EXPECT_EQ(gm.bites, 0);
    for (Family f : {Family::Letters, Family::Fun, Family::Colours})
        for (int n = 1; n <= (f == Family::Letters ? 26 : f == Family::Fun ? 12 : 8); ++n)
            EXPECT_FALSE(shown(item(f, n))) << item(f, n);
    for (const char* grid : {"ab_grid", "e_grid", "colorgrid"}) {
        EXPECT_EQ(find(grid).local_scale().x, 0.0f) << grid;
        EXPECT_EQ(find(grid).local_scale().y, 0.0f) << grid;
    }
}

TEST(DecorationScene, PassesTheSceneChecker)
{
    namespace fs = std::filesystem;
    fs::path dir =
        fs::temp_directory_path() /
        ("deco-check-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir / "scenes");
    fs::path real = CANDY_ASSETS_DIR;
    fs::create_directory_symlink(real / "art", dir / "art");
    fs::create_directory_symlink(real / "sounds", dir / "sounds");
    fs::create_symlink(real / "scenes" / "decoration.json", dir / "scenes" / "decoration.json");
    candy::test::GameFixture game;  // for its registry of every component
    std::ostringstream out;
    int rc = candy::check_scenes(dir, *game.world().registry(), out);
    fs::remove_all(dir);
    EXPECT_EQ(rc, 0) << out.str();
}

// [SECTION] Grids and selections

TEST_F(DecorationGame, PanelButtonsOpenTheirGridAndCloseTheOthers)
{
    open(Family::Letters);
    EXPECT_EQ(find("ab_grid").local_scale(), (Vec3{1, 1, 1}));
    open(Family::Fun);
    EXPECT_EQ(find("e_grid").local_scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(find("ab_grid").local_scale(), (Vec3{0, 0, 1}));
    EXPECT_EQ(find("colorgrid").local_scale(), (Vec3{0, 0, 1}));
    open(Family::Fun);  // again: it stays open
    EXPECT_EQ(find("e_grid").local_scale(), (Vec3{1, 1, 1}));
    EXPECT_GE(find("click").require<candy::AudioSource>().plays(), 3);
}

TEST_F(DecorationGame, SelectingShowsTheItemByTheCandyAndClosesTheGrid)
{
    place(Family::Fun, 7);
    EXPECT_TRUE(find("star").require<candy::ParticleSystem>().is_playing());
    game.run_seconds(0.8f);  // the grid has shrunk away
    GameObject& fun = find("fe_7");
    EXPECT_EQ(fun.require<candy::SpriteRenderer>().sprite(), "f7");
    EXPECT_TRUE(shown("fe_7"));
    EXPECT_EQ(handlers("fe_7"), 1u);
    expect_near(fun.position(), {home(Family::Fun).x, home(Family::Fun).y, 0});
    EXPECT_TRUE(GameManager::instance().fun_shape_placed);
    EXPECT_FALSE(GameManager::instance().letter_placed);
    EXPECT_EQ(find("e_grid").local_scale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(find("tin").require<candy::AudioSource>().plays(), 1);
    EXPECT_EQ(find("p_sound").require<candy::AudioSource>().plays(), 1);
    EXPECT_FALSE(shown("fe_6"));
}

TEST_F(DecorationGame, ADoubleTapOnATileChoosesOneItemAsTheGridCloses)
{
    // As the grid shrinks towards its centre another tile passes under the finger: the second
    // tap of a double tap lands on it a moment later.
    open(Family::Letters);
    const Vec2 at = game.touch_point(tile(Family::Letters, 15));
    game.tap(at);
    game.run_seconds(0.2f);
    game.tap(at);
    game.run_seconds(1.2f);
    for (int n = 1; n <= 26; ++n) EXPECT_EQ(shown(item(Family::Letters, n)), n == 15) << n;

    // Opened again, the grid takes its taps as before.
    place(Family::Letters, 16);
    EXPECT_TRUE(shown(item(Family::Letters, 16)));
}

TEST_F(DecorationGame, ATileTappedAsItsGridGrowsOverTheClosingOneIsChosen)
{
    // The letters open, then the fun shapes: for a moment the letter grid shrinks under the
    // growing fun shapes, its tiles switched off but standing a little nearer the camera (it
    // closes to a depth of 1, the fun shapes open from 0). A tap on a fun shape where it
    // shows then is the fun shape's.
    open(Family::Letters);
    auto under_a_letter = [&](GameObject& fun) {
        Vec3 at = fun.position();
        float face = fun.require<candy::BoxCollider>().world_bounds().first.z;
        GameObject& letters = find("ab_grid");
        for (std::size_t i = 1; i < letters.child_count(); ++i) {
            const auto* box = letters.child(i).get<candy::BoxCollider>();
            if (!box) continue;  // the panel's tab
            auto [lo, hi] = box->world_bounds();
            if (at.x > lo.x && at.x < hi.x && at.y > lo.y && at.y < hi.y && lo.z < face - 0.01f)
                return true;
        }
        return false;
    };
    game.tap(game.touch_point(panel_button(Family::Fun)));
    int chosen = 0;
    Vec2 at;
    ASSERT_TRUE(game.run_until(
        [&] {
            GameObject& fun = find("e_grid");
            for (std::size_t i = 1; i < fun.child_count() && !chosen; ++i)
                if (under_a_letter(fun.child(i))) {
                    chosen = fun.child(i).require<SpriteButton>().item_number;
                    at = {fun.child(i).position().x, fun.child(i).position().y};
                }
            return chosen != 0;
        },
        1.0f))
        << "a switched-off letter comes to lie over a fun shape";
    tap(at, 1.2f);
    EXPECT_TRUE(shown(item(Family::Fun, chosen))) << chosen;
    for (int n = 1; n <= 26; ++n) EXPECT_FALSE(shown(item(Family::Letters, n))) << n;
}

// Every grid shrinks away as the scene opens, another as a panel button opens its own, and
// one after each choice. Its tiles take no tap meanwhile, yet they are closing, not locked:
// none is drawn greyed.
TEST_F(DecorationGame, ClosingGridsShrinkAwayInTheirOwnColours)
{
    auto greyed_tiles = [&] {
        int n = 0;
        for (const char* grid : {"ab_grid", "e_grid", "colorgrid"}) {
            const GameObject& g = find(grid);
            for (std::size_t i = 0; i < g.child_count(); ++i)
                if (const auto* r = g.child(i).get<candy::SpriteRenderer>(); r && r->muted) ++n;
        }
        return n;
    };
    game.start("decoration");
    for (int frame = 0; frame < 60; frame += 5, game.run_frames(5))
        EXPECT_EQ(greyed_tiles(), 0) << "frame " << frame << " of the opening";
    open(Family::Letters);
    open(Family::Fun);  // the letters close
    EXPECT_EQ(greyed_tiles(), 0);
    game.tap(game.touch_point(tile(Family::Fun, 2)));
    game.run_seconds(0.3f);  // the fun shapes close
    EXPECT_EQ(greyed_tiles(), 0);
}

TEST_F(DecorationGame, SelectingTwiceAddsASecondHandlerAndLeavesTheItemWhereItIs)
{
    place(Family::Letters, 3);
    game.drag(home(Family::Letters), {0.6f, 2.0f});
    game.run_seconds(0.2f);
    place(Family::Letters, 3);
    EXPECT_EQ(handlers("a3"), 2u);
    expect_near(find("a3").position(), {0.6f, 2.0f, 0});
    EXPECT_EQ(find("tin").require<candy::AudioSource>().plays(), 2);
    // Both handlers move it alike.
    game.drag({0.6f, 2.0f}, {1.2f, 3.0f});
    expect_near(find("a3").position(), {1.2f, 3.0f, 0});
}

TEST_F(DecorationGame, AChosenItemAppearsInsideItsRectangleAndStaysUnderTheFinger)
{
    // The items of a family wait for their turn at one place; a hidden one takes no press there.
    for (Family f : {Family::Letters, Family::Fun, Family::Colours}) {
        SCOPED_TRACE(item(f, 2));
        place(f, 2);
        GameObject& it = find(item(f, 2));
        const Vec3 at = it.position();
        const drag_clamp::ClampRect* r = drag_clamp::rect_for_tag(it.tag());
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(at.x > r->x_below && at.x < r->x_above && at.y > r->y_below &&
                    at.y < r->y_above);
        game.press({at.x, at.y});
        game.run_frames(5);
        expect_near(it.position(), at);  // held still, it stays under the finger
        game.move({at.x + 0.2f, at.y - 0.3f});
        game.step();
        game.release();
        game.step();
        expect_near(it.position(), {at.x + 0.2f, at.y - 0.3f, at.z});
    }
}

TEST_F(DecorationGame, AnItemNumberOutsideTheFamilyStopsAtItsFirstStep)
{
    find("Decoration").send("s_ab", 27);
    game.step();
    EXPECT_FALSE(GameManager::instance().letter_placed);
    EXPECT_EQ(find("tin").require<candy::AudioSource>().plays(), 0);
}

// [SECTION] Dragging

struct DragCase {
    const char* what;
    Family family;
    Vec2 to;
    Vec3 expected;
};

TEST_F(DecorationGame, DraggedItemsStayInTheirTagsRectangleAndStayWhereLetGo)
{
    place(Family::Letters, 1);
    place(Family::Fun, 1);
    place(Family::Colours, 1);
    const DragCase cases[] = {
        {"fun shape far right", Family::Fun, {5, 1}, {1.01f, 1, 0}},
        {"fun shape below", Family::Fun, {0.5f, -3}, {0.5f, -2.72f, 0}},
        {"letter right", Family::Letters, {3, 1.5f}, {2.02f, 1.5f, 0}},
        {"colour below its edge", Family::Colours, {0.5f, -0.7f}, {0.5f, -0.64f, 0}},
        {"letter past a corner", Family::Letters, {-2, 4.5f}, {-0.94f, 3.85f, 0}},
        {"letter inside", Family::Letters, {0.5f, 2}, {0.5f, 2, 0}},
        {"colour inside", Family::Colours, {1.2f, 0.3f}, {1.2f, 0.3f, 0}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& it = find(item(c.family, 1));
        Vec3 from = it.position();
        game.drag({from.x, from.y}, c.to);
        game.run_seconds(0.1f);
        expect_near(it.position(), c.expected);
    }
}

// Every touch that does something answers at once with a sound: picking up and putting down a
// letter, a fun shape or a colour (once, even for an item chosen twice, which carries two
// handlers, and it is its own size again), Next and the way home.
TEST_F(DecorationGame, PickingUpPuttingDownNextAndHomeAnswerWithASound)
{
    auto sounds = [&](const std::string& clip) {
        const auto& shots = game.engine().audio().one_shots();
        return std::count(shots.begin(), shots.end(), clip);
    };
    place(Family::Letters, 1);
    place(Family::Fun, 1);
    place(Family::Colours, 1);
    place(Family::Colours, 1);  // a second handler
    int moved = 0;
    for (Family f : {Family::Letters, Family::Fun, Family::Colours}) {
        SCOPED_TRACE(item(f, 1));
        GameObject& it = find(item(f, 1));
        const Vec3 size = it.local_scale(), from = it.position();
        game.press({from.x, from.y});
        game.step();
        EXPECT_EQ(sounds("pickup"), moved + 1);
        EXPECT_GT(it.local_scale().x, size.x) << "lifted";
        game.move({0.6f, 1.8f});
        game.step();
        game.release();
        game.step();
        EXPECT_EQ(sounds("putdown"), ++moved);
        EXPECT_EQ(it.local_scale(), size);
        game.run_seconds(0.1f);
    }

    game.run_seconds(1.0f);  // Next has come in
    tap(kNextPlace, 1.2f);
    ASSERT_TRUE(GameManager::instance().eating);
    EXPECT_EQ(sounds("nextclick"), 1);
    for (Vec2 b : {Vec2{0.3f, 2.5f}, Vec2{1.2f, 2.0f}, Vec2{0.0f, 1.5f}, Vec2{1.5f, 3.0f}})
        tap(b, 0.1f);
    game.run_seconds(1.2f);  // home has come in
    tap(kHomePlace);
    EXPECT_EQ(sounds("button_pressed"), 1);
}

// Next tapped by a second finger while the first holds a letter: the letter loses its handler
// while lifted, and is its own size again.
TEST_F(DecorationGame, AnItemHeldAsTheDecorationIsFinishedIsItsOwnSizeAgain)
{
    place(Family::Letters, 1);
    GameObject& letter = find(item(Family::Letters, 1));
    const Vec3 size = letter.local_scale(), from = letter.position();
    game.press({from.x, from.y});
    game.step();
    ASSERT_GT(letter.local_scale().x, size.x);
    find("Decoration").send("nextbutton");
    game.run_frames(2);
    EXPECT_EQ(handlers(item(Family::Letters, 1)), 0u);
    EXPECT_EQ(letter.local_scale(), size);
    game.release();
    game.step();
    EXPECT_EQ(letter.local_scale(), size);
}

TEST_F(DecorationGame, AnItemBackInsideItsRectangleFollowsWithItsPressTimeDepth)
{
    place(Family::Letters, 2);
    GameObject& letter = find("a2");
    letter.set_position({0.5f, 2.0f, 0.4f});
    game.press({0.5f, 2.0f});
    game.step();
    game.move({3.0f, 2.0f});
    game.step();
    expect_near(letter.position(), {2.02f, 2.0f, 0});
    game.move({1.0f, 2.5f});
    game.step();
    expect_near(letter.position(), {1.0f, 2.5f, 0.4f});
    game.release();
    game.step();
    expect_near(letter.position(), {1.0f, 2.5f, 0.4f});
    EXPECT_TRUE(game.engine().input().cursor_visible());
}

TEST_F(DecorationGame, AnItemWithoutADecorationTagFollowsFreely)
{
    place(Family::Fun, 2);
    GameObject& fun = find("fe_2");
    fun.set_tag("");
    Vec2 from = home(Family::Fun);
    game.drag(from, {-2.5f, 4.5f});
    game.run_seconds(0.1f);
    expect_near(fun.position(), {-2.5f, 4.5f, 0});
}

TEST_F(DecorationGame, DragEventsComeInOrderAndTheMoveOneSeesTheItemBeforeItIsHeldIn)
{
    place(Family::Letters, 4);
    DecorationDrag& drag = *find("a4").get<DecorationDrag>();
    std::vector<std::string> seen;
    std::vector<float> move_x;
    drag.press_event.subscribe([&] { seen.push_back("down"); });
    auto token = drag.move_event.subscribe([&] {
        seen.push_back("move");
        move_x.push_back(find("a4").position().x);
    });
    drag.release_event.subscribe([&] { seen.push_back("up"); });
    game.press(home(Family::Letters));
    game.step();
    game.move({2.5f, 1.0f});  // past the right edge at 2.03
    game.step();
    drag.move_event.unsubscribe(token);
    game.move({2.6f, 1.0f});
    game.step();
    game.release();
    game.step();
    ASSERT_FALSE(move_x.empty());
    EXPECT_NEAR(move_x.back(), 2.5f, 2e-3f);  // raised before the clamp
    EXPECT_NEAR(find("a4").position().x, 2.02f, 1e-3f);
    EXPECT_EQ(seen.front(), "down");
    EXPECT_EQ(seen.back(), "up");
    EXPECT_EQ(seen.size(), move_x.size() + 2);  // no move raised once unsubscribed
}

// [SECTION] Next button

TEST_F(DecorationGame, NextComesOnlyOnceEveryFamilyIsPlacedAndAgainAfterAnotherRound)
{
    place(Family::Letters, 1);
    place(Family::Letters, 2);
    place(Family::Fun, 4);
    EXPECT_FALSE(tweening("next", candy::TweenKind::Move));
    EXPECT_EQ(find("next").position().x, 8.0f);

    place(Family::Colours, 5);
    game.run_seconds(1.0f);
    expect_near(find("next").position(), {kNextPlace.x, kNextPlace.y, -1});
    EXPECT_TRUE(tweening("next", candy::TweenKind::Scale));  // pulsing
    const GameManager& gm = GameManager::instance();
    EXPECT_FALSE(gm.letter_placed || gm.fun_shape_placed || gm.colour_placed);

    // Another round sends it to the same place again.
    place(Family::Letters, 9);
    place(Family::Fun, 9);
    EXPECT_FALSE(tweening("next", candy::TweenKind::Move));
    open(Family::Colours);
    game.tap(game.touch_point(tile(Family::Colours, 8)));
    game.run_until([&] { return tweening("next", candy::TweenKind::Move); }, 0.5f);
    EXPECT_TRUE(tweening("next", candy::TweenKind::Move));
    EXPECT_TRUE(find("particle").require<candy::ParticleSystem>().is_playing());
}

// The world rectangles a grid's panel covers while the grid is open: the pictures among its
// children that are not tiles (the letters' panel has a tab below it).
std::vector<std::pair<Vec2, Vec2>> open_grid_areas(candy::test::GameFixture& game,
                                                   const std::string& grid)
{
    std::vector<std::pair<Vec2, Vec2>> out;
    GameObject& g = game.find(grid);
    for (std::size_t i = 0; i < g.child_count(); ++i) {
        GameObject& panel = g.child(i);
        const auto* sprite = panel.get<candy::SpriteRenderer>();
        if (!sprite || panel.get<SpriteButton>()) continue;
        auto px = game.engine().art().pixel_size(sprite->collection, sprite->sprite());
        EXPECT_TRUE(px.has_value());
        Vec3 s = panel.world_scale();
        Vec3 c = panel.position();
        Vec2 half{px->x / 100.0f * s.x / 2, px->y / 100.0f * s.y / 2};
        out.push_back({{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}});
    }
    EXPECT_FALSE(out.empty()) << grid << " has no panel";
    return out;
}

TEST_F(DecorationGame, AnOpenGridLeavesNextAndThePanelButtonsFreeAndNextClosesIt)
{
    place_one_of_each();
    game.run_seconds(1.0f);  // Next has come in
    for (Family f : {Family::Letters, Family::Fun, Family::Colours}) {
        const char* grid = f == Family::Letters ? "ab_grid"
                           : f == Family::Fun   ? "e_grid"
                                                : "colorgrid";
        SCOPED_TRACE(grid);
        open(f);
        for (auto [lo, hi] : open_grid_areas(game, grid))
            for (const char* button : {"next", "abc", "funny", "colors"}) {
                auto [blo, bhi] = find(button).require<candy::BoxCollider>().world_bounds();
                // Next pulses to 1.1 times its size.
                float grow = std::string(button) == "next" ? 0.05f * (bhi.y - blo.y) : 0.0f;
                bool apart =
                    bhi.x < lo.x || blo.x > hi.x || bhi.y + grow < lo.y || blo.y - grow > hi.y;
                EXPECT_TRUE(apart) << button;
            }
    }

    // With the letters open, a tap on Next's centre is Next's: no letter under it is chosen,
    // and the grid closes for the eating.
    open(Family::Letters);
    tap(game.touch_point("next"), 1.2f);
    EXPECT_TRUE(GameManager::instance().eating);
    for (int n = 2; n <= 26; ++n) EXPECT_FALSE(shown(item(Family::Letters, n))) << n;
    EXPECT_EQ(find("ab_grid").local_scale().x, 0.0f);
    EXPECT_EQ(find("ab_grid").local_scale().y, 0.0f);
}

TEST_F(DecorationGame, NextSendsThePanelsAwayAndNoItemCanBeDraggedAfterIt)
{
    place(Family::Letters, 5);
    place(Family::Letters, 5);  // two handlers
    place(Family::Fun, 3);
    place(Family::Colours, 2);
    game.run_seconds(1.0f);
    tap(game.touch_point("next"), 1.2f);
    EXPECT_TRUE(GameManager::instance().eating);
    for (const char* name : {"abc", "funny", "colors"})
        EXPECT_NEAR(find(name).position().x, -8.0f, 1e-3f) << name;
    EXPECT_NEAR(find("next").position().x, 8.0f, 1e-3f);
    EXPECT_EQ(handlers("a5"), 1u);  // one of its two handlers goes
    EXPECT_EQ(handlers("fe_3"), 0u);
    EXPECT_FALSE(find("co_8").require<candy::BoxCollider>().enabled());

    for (const char* name : {"a5", "fe_3", "co_2", "a6"}) {
        SCOPED_TRACE(name);
        Vec3 before = find(name).position();
        game.drag({before.x, before.y}, {0.5f, 1.5f});
        expect_near(find(name).position(), before);
    }
}

// [SECTION] Eating

TEST_F(DecorationGame, PressesBiteOnlyOnceTheDecorationIsFinished)
{
    tap({0.6f, 1.6f});
    EXPECT_EQ(GameManager::instance().bites, 0);
    EXPECT_EQ(masks(), 0);
    EXPECT_FALSE(game.log().contains("mask"));

    EXPECT_FALSE(find("crumbs").require<candy::ParticleSystem>().is_playing());

    finish();  // with no family placed at all
    tap({0.6f, 1.6f});
    EXPECT_EQ(GameManager::instance().bites, 1);
    EXPECT_EQ(masks(), 1);
    EXPECT_EQ(find("eating").require<candy::AudioSource>().plays(), 1);
    // Crumbs fly from where the bite was taken.
    EXPECT_TRUE(find("crumbs").require<candy::ParticleSystem>().is_playing());
    EXPECT_NEAR(find("crumbs").position().x, 0.6f, 0.02f);
    EXPECT_NEAR(find("crumbs").position().y, 1.6f, 0.02f);
}

// Round bites never quite meet: once they have taken all but the crumbs and edges between them,
// those go with the bite that leaves so little, and the decorations on the candy with them;
// the stick stays. A few bites leave the candy there.
TEST_F(DecorationGame, TheCandyCanBeEatenToTheLastCrumb)
{
    place_one_of_each();
    finish();
    auto candy_shown = [&] { return shown("fillcandy"); };
    for (Vec2 b : {Vec2{0.3f, 2.5f}, Vec2{1.2f, 2.0f}, Vec2{0.0f, 1.5f}, Vec2{1.5f, 3.0f}})
        tap(b, 0.1f);
    EXPECT_TRUE(candy_shown()) << "four bites leave most of it";
    // Bites 0.6 apart over the whole candy, row by row, as a child eats what it sees.
    int bites = 4;
    for (float y = 3.2f; y > -0.3f && candy_shown(); y -= 0.6f)
        for (float x = -0.6f; x < 2.3f && candy_shown(); x += 0.6f, ++bites) tap({x, y}, 0.1f);
    EXPECT_FALSE(candy_shown()) << "after " << bites << " bites";
    EXPECT_LE(bites, 40);
    for (Family f : {Family::Letters, Family::Fun, Family::Colours})
        EXPECT_FALSE(shown(item(f, 1))) << item(f, 1) << " went with the candy";
    EXPECT_TRUE(shown("stick"));
    EXPECT_EQ(GameManager::instance().bites, 4);
}

TEST(CandyLeft, ABadShapesFileIsToldWhereItIsWrong)
{
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() /
        ("candy-shapes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir / "shapes");
    const candy::FolderAssets assets(dir);
    const fs::path file = dir / CandyLeft::kAssetPath;
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {R"({"size": 260, "grid": 2, "shapes": {"2": ["##", ".."]}})", "no candy shape 1"},
        {R"({"size": 260, "grid": 2, "shapes": {"1": ["##"]}})", "expected 2 rows"},
        {R"({"size": 260, "grid": 2, "shapes": {"1": ["##", ".x"]}})", "1:49: expected a row"},
        {R"({"size": 260, "grid": 2, "shape": {}})", "shapes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(file) << c.text;
        try {
            CandyLeft::read(assets, 1);
            ADD_FAILURE() << "read";
        } catch (const candy::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    fs::remove(file);
    std::ofstream(file) << R"({"size": 20, "grid": 2, "shapes": {"1": ["##", ".#"]}})";
    CandyLeft left = CandyLeft::read(assets, 1);
    fs::remove_all(dir);
    EXPECT_EQ(left.cells(), 3);
    left.bite({5, 5}, 1);  // the top-left cell's middle
    EXPECT_EQ(left.left(), 2);
    ASSERT_TRUE(left.middle_left());
    EXPECT_FLOAT_EQ(left.middle_left()->x, 15);
    EXPECT_FLOAT_EQ(left.middle_left()->y, 10);
}

TEST_F(DecorationGame, TheFourthBiteBringsHomeAndLaterBitesStillLeaveMarks)
{
    finish();
    const Vec2 bites[] = {{0.3f, 2.5f}, {1.2f, 2.0f}, {0.0f, 1.5f}};
    for (Vec2 b : bites) tap(b, 0.1f);
    EXPECT_EQ(GameManager::instance().bites, 3);
    EXPECT_FALSE(tweening("home", candy::TweenKind::Move));

    game.press({1.5f, 3.0f});
    game.step();
    EXPECT_EQ(GameManager::instance().bites, 4);
    EXPECT_TRUE(tweening("home", candy::TweenKind::Move));
    EXPECT_TRUE(find("particle").require<candy::ParticleSystem>().is_playing());
    game.release();
    game.run_seconds(1.2f);
    expect_near(find("home").position(), {kHomePlace.x, kHomePlace.y, -1});
    EXPECT_TRUE(tweening("home", candy::TweenKind::Scale));

    tap({0.8f, 1.0f}, 0.1f);
    EXPECT_EQ(masks(), 5);
    EXPECT_EQ(GameManager::instance().bites, 4);
    EXPECT_EQ(game.log().count("mask"), 5u);

    tap(game.touch_point("home"));
    EXPECT_TRUE(game.run_until_scene("mainpage", 1.0f));
}

// A screen point near `world` whose ray starts exactly on its x (or y), or nothing when no
// float pointer position lands on that coordinate.
std::optional<Vec2> screen_exactly_at(const candy::Camera& cam, Vec2 world, bool along_x)
{
    const Vec2 start = cam.world_to_screen({world.x, world.y, 0});
    const float want = along_x ? world.x : world.y;
    for (float direction : {1e9f, -1e9f}) {
        Vec2 s = start;
        float& axis = along_x ? s.x : s.y;
        for (int i = 0; i < 400; ++i, axis = std::nextafter(axis, direction)) {
            Vec3 o = cam.screen_ray(s).origin;
            if ((along_x ? o.x : o.y) == want) return s;
        }
    }
    return std::nullopt;
}

TEST_F(DecorationGame, PressesExactlyOnTheBiteAreasBoundsTakeNoBite)
{
    finish();
    const candy::Camera* cam = candy::main_camera(game.world());
    ASSERT_NE(cam, nullptr);
    struct Bound {
        Vec2 at;
        bool along_x;
    } bounds[] = {{{-0.77f, 1.5f}, true},
                  {{2.34f, 1.5f}, true},
                  {{0.6f, -0.51f}, false},
                  {{0.6f, 3.79f}, false}};
    int pressed = 0;
    for (const Bound& b : bounds) {
        auto screen = screen_exactly_at(*cam, b.at, b.along_x);
        if (!screen) continue;  // no pointer position lands exactly on it: nothing to press
        ++pressed;
        game.headless().press_screen(*screen);
        game.step();
        game.release();
        game.run_seconds(0.1f);
    }
    // Some bounds lie between two neighbouring pointer positions and cannot be pressed at all.
    ASSERT_GT(pressed, 0) << "no bound could be pressed exactly";
    EXPECT_EQ(GameManager::instance().bites, 0);
    EXPECT_FALSE(game.log().contains("mask"));
    // Just inside every bound, the same presses bite.
    for (Vec2 in : {Vec2{-0.76f, 1.5f}, Vec2{2.33f, 1.5f}, Vec2{0.6f, -0.5f}, Vec2{0.6f, 3.78f}})
        tap(in, 0.1f);
    EXPECT_EQ(GameManager::instance().bites, 4);
}

TEST_F(DecorationGame, BackKeyReturnsToTheMould)
{
    game.back_key();
    EXPECT_TRUE(game.run_until_scene("mouldscene", 1.0f));
}

// [SECTION] The bite object with its own rectangle

// Under the candy there is only the stick: a press there while decorating, or after the candy
// is eaten, bites nothing and makes no crunch.
TEST_F(DecorationGame, APressOnTheStickBitesNothingAndIsSilent)
{
    auto crunches = [&] { return find("eating").require<candy::AudioSource>().plays(); };
    const Vec3 stick = find("stick").position();
    tap({stick.x, stick.y - 0.6f}, 0.1f);
    place_one_of_each();
    finish();
    tap({stick.x, stick.y - 0.6f}, 0.1f);
    EXPECT_EQ(masks(), 0);
    EXPECT_EQ(crunches(), 0);
    for (const auto& shot : game.engine().audio().one_shots()) EXPECT_NE(shot, "eatingsound");
    EXPECT_FALSE(game.log().contains("Rect Start"));
}

// The scene carries no EatScript (its rectangle lies under the candy); one is set up here, as
// a scene may: an object with a collider over that rectangle and the sound it plays.
class BiteObject : public DecorationGame {
protected:
    void SetUp() override
    {
        DecorationGame::SetUp();
        GameObject& area = game.world().create_object("bitearea");
        area.set_position({0, -0.8f, 1});
        area.add<candy::BoxCollider>().size = {4.9f, 2.4f, 0.2f};
        area.add<BiteArea>();
        game.world().create_object("eatingsound").add<candy::AudioSource>().clip = "eatingsound";
        game.step();
    }
};

TEST_F(BiteObject, BiteAtPlacesAMaskOnlyInsideItsRectangle)
{
    BiteMarks& marks = *find("bitearea").require<BiteArea>().bite_marks;
    marks.bite_at(0, 0);
    EXPECT_EQ(masks(), 0);
    EXPECT_EQ(game.log().count("Rect Start"), 1u);
    EXPECT_EQ(game.log().count("Rect End"), 1u);
    EXPECT_FALSE(game.log().contains("In To The Rect Start"));

    marks.bite_at(0, -1);
    game.step();
    EXPECT_EQ(masks(), 1);
    EXPECT_EQ(game.log().count("Rect Start"), 2u);
    EXPECT_EQ(game.log().count("Rect End"), 2u);
    EXPECT_TRUE(game.log().contains("In To The Rect Start"));
    EXPECT_EQ(find("eatingsound").require<candy::AudioSource>().plays(), 1);
    bool at_place = false;
    game.world().for_each_component<candy::SpriteMask>([&](candy::SpriteMask& m) {
        Vec3 p = m.object().position();
        at_place |= p.x == 0 && p.y == -1 && p.z == 0;
    });
    EXPECT_TRUE(at_place);
}

// The bite object spans its whole rectangle, so a tap anywhere in it reaches it.
TEST_F(BiteObject, APressOnItBitesAtOnceAndGivesThePointerBack)
{
    game.press({0.0f, -1.0f});
    game.step();
    EXPECT_EQ(masks(), 1);  // no need to finish the decoration first
    EXPECT_EQ(GameManager::instance().bites, 0);
    EXPECT_FALSE(game.engine().input().cursor_visible());
    game.release();
    game.step();
    EXPECT_TRUE(game.engine().input().cursor_visible());
    bool at_place = false;
    game.world().for_each_component<candy::SpriteMask>([&](candy::SpriteMask& m) {
        Vec3 p = m.object().position();
        at_place |= std::fabs(p.x) < 1e-3f && std::fabs(p.y + 1) < 1e-3f && p.z == 0;
    });
    EXPECT_TRUE(at_place);

    // Its top edge at y = 0 is outside the rectangle: logged, nothing placed.
    tap({0.0f, 0.0f}, 0.1f);
    EXPECT_EQ(masks(), 1);
    EXPECT_EQ(game.log().count("Rect Start"), 2u);
    EXPECT_EQ(game.log().count("Rect End"), 2u);
    EXPECT_EQ(game.log().count("In To The Rect Start"), 1u);
}

}  // namespace
