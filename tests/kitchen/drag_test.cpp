// Dragging in the kitchen: drop areas over the pan, the jump back when let go elsewhere, the
// clamping rectangles by tag, and the drag events.
#include "kitchen_game.hpp"

#include "core/drag_clamp.hpp"
#include "support/picture.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kitchen_test {
namespace {

TEST_F(KitchenGame, SpoonLetGoOutsideItsAreaJumpsBackAndInsideSnaps)
{
    run_until_draggable("spoon", 2.0f);
    Vec3 lid_before = position("panlid");

    // Just right of the area (its bounds exclude 0.83): the spoon follows, then jumps back.
    Vec3 start = carry("spoon", {0.835f, 0.5f});
    EXPECT_NEAR(position("spoon").x, 0.835f, 1e-3f);
    EXPECT_NE(find("spoon").get<KitchenDrag>(), nullptr);
    EXPECT_FALSE(cursor_visible()) << "hidden while dragging";
    let_go();
    expect_near(position("spoon"), start, "back where it was pressed, at once");
    EXPECT_TRUE(cursor_visible());
    EXPECT_FALSE(game_manager().sugar_fading);
    game().run_seconds(1.1f);
    expect_near(position("panlid"), {-2.57f, 0.81f, lid_before.z}, "the lid stays aside");

    // Just inside: it snaps in the frame in which it enters.
    carry("spoon", {0.82f, 0.5f});
    expect_near(find("spoon").local_position(), {-1.69f, 1.11f, 0}, "snapped");
    EXPECT_EQ(find("spoon").get<KitchenDrag>(), nullptr);
    let_go();
    EXPECT_TRUE(game().run_until([&] { return game_manager().sugar_fading; }, 1.0f));
}

// Picking an item up answers in the frame of the press: a sound, and the item lifted a little.
// Putting it down, back where it stood or into the pan, answers too, at its own size again.
TEST_F(KitchenGame, PickingUpAndPuttingDownAnswerAtOnce)
{
    auto sounds = [&](const std::string& clip) {
        const auto& shots = game().engine().audio().one_shots();
        return std::count(shots.begin(), shots.end(), clip);
    };
    run_until_draggable("spoon", 2.0f);
    const Vec3 size = find("spoon").local_scale();
    const Vec3 from = position("spoon");
    game().press({from.x, from.y});
    game().step();
    EXPECT_EQ(sounds("pickup"), 1);
    EXPECT_NEAR(find("spoon").local_scale().x, size.x * 1.1f, 1e-4f) << "lifted";
    game().move({1.5f, 1.5f});
    game().step();
    let_go();  // beside the pan: it goes back
    EXPECT_EQ(sounds("putdown"), 1);
    EXPECT_EQ(find("spoon").local_scale(), size);

    carry("spoon", {0.0f, 0.5f});  // into the pan
    EXPECT_EQ(find("spoon").get<KitchenDrag>(), nullptr);
    EXPECT_EQ(sounds("pickup"), 2);
    EXPECT_EQ(sounds("putdown"), 2) << "the drop answers in the frame it snaps";
    EXPECT_EQ(find("spoon").local_scale(), size);
    let_go();
    EXPECT_EQ(sounds("putdown"), 2) << "and the release after it says nothing more";
}

// What a child sees decides where the spoon goes in: its bowl over any part of the pan's picture
// (the body, read from its art where the scene puts it) takes it in; beside the pan it comes
// back. While it is carried the pan's rim is lit, and the light goes with the spoon's drop or
// its return.
TEST_F(KitchenGame, TheSpoonGoesInWhereverItsBowlIsOverThePansPicture)
{
    namespace fs = std::filesystem;
    const fs::path art = fs::path(CANDY_SOURCE_ASSETS) / "art" / "kitchen";
    auto pan = candy::test::read_picture(art / "pan.svg");
    auto spoon = candy::test::read_picture(art / "spoon.svg");
    ASSERT_TRUE(pan && spoon);
    // The pan's opaque columns and rows (100 SVG pixels a unit) about where its body stands.
    int left = pan->width, right = -1, top = pan->height, bottom = -1;
    for (int y = 0; y < pan->height; ++y)
        for (int x = 0; x < pan->width; ++x)
            if (pan->at(x, y)[3] > 0)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    const Vec3 body = position("panbody");
    auto world_x = [&](int x) { return body.x + (x - pan->width / 2.0f) / 100; };
    auto world_y = [&](int y) { return body.y + (pan->height / 2.0f - y) / 100; };
    // The bowl: the spoon's widest row in its lower half, below the spoon's middle.
    int bowl_row = spoon->height / 2, widest = 0;
    for (int y = spoon->height / 2; y < spoon->height; ++y) {
        int n = 0;
        for (int x = 0; x < spoon->width; ++x) n += spoon->at(x, y)[3] > 128;
        if (n > widest) widest = n, bowl_row = y;
    }
    const float bowl_below = (bowl_row - spoon->height / 2.0f) / 100;

    const float l = world_x(left), r = world_x(right + 1);
    const float rim = world_y(top) - 0.15f, middle = (world_y(top) + world_y(bottom + 1)) / 2;
    struct Case {
        Vec2 bowl;
        bool goes_in;
    };
    const Case cases[] = {
        {{r - 0.05f, rim}, true},    {{r - 0.05f, middle}, true}, {{(l + r) / 2, rim}, true},
        {{l + 0.05f, rim}, true},    {{l + 0.05f, middle}, true}, {{r + 0.3f, rim}, false},
        {{r + 0.3f, middle}, false},
    };
    auto lit = [&] { return find("panglow").require<candy::SpriteRenderer>().enabled(); };
    for (const Case& c : cases) {
        SCOPED_TRACE("bowl at " + std::to_string(c.bowl.x) + ", " + std::to_string(c.bowl.y));
        restart();
        run_until_draggable("spoon", 2.0f);
        EXPECT_FALSE(lit());
        const Vec3 from = position("spoon");
        game().press({from.x, from.y});
        game().step();
        EXPECT_TRUE(lit()) << "the rim lights up as the spoon is picked up";
        // Round the right of the pan, then in from where the case stands.
        game().move({c.bowl.x + 0.6f, c.bowl.y + bowl_below});
        game().step();
        game().move({c.bowl.x, c.bowl.y + bowl_below});
        game().step();
        let_go();
        EXPECT_EQ(find("spoon").get<KitchenDrag>() == nullptr, c.goes_in);
        EXPECT_FALSE(lit()) << "the light goes with the drop or the return";
    }
}

TEST_F(KitchenGame, MilkLetGoBesideThePanGoesBackAndTheLidStaysRight)
{
    find("milk").set_position({-2.54f, 0.85f, 0});
    find("milk").add<KitchenDrag>();
    find("milk").require<candy::BoxCollider>().set_enabled(true);
    Vec3 start = carry("milk", {-2.3f, -1.5f});  // below the area
    let_go();
    expect_near(position("milk"), start, "back");
    game().run_seconds(1.1f);
    expect_near(position("panlid"), {1.3f, 0.98f, position("panlid").z}, "lid aside for the milk");
    EXPECT_NE(position("lid").x, 8.0f) << "the cap only flies off on a drop";
}

// Any other object: it follows the finger, keeps its grip offset and returns on release;
// the tags "alphab", "colors" and "funyex" hold it inside their rectangles.
TEST_F(KitchenGame, ClampingRectanglesByTag)
{
    struct Case {
        const char* tag;
        Vec2 pointer;  // where the finger ends, relative to the press point
        Vec3 want;     // the object's world position at the end of the drag
    };
    const Vec3 start{0.5f, 1.0f, 0.5f};
    const std::vector<Case> cases{
        {"", {4.5f, 0.0f}, {5.0f, 1.0f, 0.5f}},          // no tag: follows, keeps z
        {"funyex", {4.5f, 0.0f}, {1.01f, 1.0f, 0}},      // x high
        {"funyex", {0.0f, -4.0f}, {0.5f, -2.72f, 0}},    // y low
        {"funyex", {-0.7f, 0.0f}, {-0.08f, 1.0f, 0}},    // x low
        {"alphab", {0.0f, -1.635f}, {0.5f, -0.64f, 0}},  // held just under its own bound
        {"alphab", {0.0f, -1.64f}, {0.5f, -0.64f, 0}},
        {"colors", {-3.0f, 4.0f}, {-0.94f, 3.85f, 0}},  // corner: both coordinates
        {"colors", {1.0f, 1.0f}, {1.5f, 2.0f, 0.5f}},   // inside: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tag \"") + c.tag + "\" to (" + std::to_string(c.pointer.x) +
                     ", " + std::to_string(c.pointer.y) + ")");
        GameObject& item = world().create_object("sticker");
        item.set_tag(c.tag);
        item.set_position(start);
        item.add<candy::BoxCollider>();
        item.add<KitchenDrag>();
        game().step();

        // Grip it off-centre: the offset is kept while it follows.
        Vec2 grip{start.x + 0.2f, start.y - 0.1f};
        game().press(grip);
        game().step();
        game().move({grip.x + c.pointer.x, grip.y + c.pointer.y});
        game().step();
        expect_near(item.position(), c.want, "while held");
        let_go();
        expect_near(item.position(), start, "back on release");
        world().destroy(item);
        game().step();
    }
}

// The same rectangles, straight: each test reads the position anew, so a corner clamps x
// first and then y, and only a test that fires drops z to 0.
TEST(DragClamp, TestsRunInOrderAndEachSeesThePrevious)
{
    candy::World world;
    GameObject& o = world.create_object("shape");
    struct Case {
        const char* tag;
        Vec3 from, want;
    };
    for (Case c : {Case{"funyex", {5, 1, 2}, {1.01f, 1, 0}},
                   Case{"funyex", {-1, -3, 2}, {-0.08f, -2.72f, 0}},
                   Case{"funyex", {-0.09f, 3.03f, 2}, {-0.09f, 3.03f, 2}},  // bounds excluded
                   Case{"alphab", {3, 5, 2}, {2.02f, 3.85f, 0}},
                   Case{"colors", {0, -0.631f, 2}, {0, -0.64f, 0}},
                   Case{"colors", {0, -0.64f, 2}, {0, -0.64f, 0}},  // fires again at its own value
                   Case{"other", {9, 9, 2}, {9, 9, 2}}}) {
        o.set_tag(c.tag);
        o.set_position(c.from);
        clamp_by_tag(o);
        expect_near(o.position(), c.want, c.tag, 1e-6f);
    }
}

TEST_F(KitchenGame, DragEventsAreRaisedAndCanBeUnsubscribed)
{
    GameObject& item = world().create_object("sticker");
    item.set_position({0.5f, 1.0f, 0});
    item.add<candy::BoxCollider>();
    KitchenDrag& drag = item.add<KitchenDrag>();
    int downs = 0, moves = 0, ups = 0;
    drag.press_event.subscribe([&] { ++downs; });
    auto move_token = drag.move_event.subscribe([&] { ++moves; });
    drag.release_event.subscribe([&] { ++ups; });
    game().step();

    game().drag({0.5f, 1.0f}, {1.0f, 1.5f}, 4);
    EXPECT_EQ(downs, 1);
    EXPECT_GE(moves, 4) << "a drag step every frame while held";
    EXPECT_EQ(ups, 1);

    drag.move_event.unsubscribe(move_token);
    drag.move_event.unsubscribe(12345);  // unknown: ignored
    int moves_before = moves;
    game().drag({0.5f, 1.0f}, {1.0f, 1.5f}, 4);
    EXPECT_EQ(moves, moves_before);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    expect_near(item.position(), {0.5f, 1.0f, 0}, "returned");
}

}  // namespace
}  // namespace kitchen_test
