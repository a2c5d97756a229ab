// Renderer, UI and particle components and the draw list, on tiny scenes built in code over a
// small art folder written by the test.
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/draw_list_builder.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace candy;
namespace fs = std::filesystem;

namespace {

// The parent folders are made first because an output stream does not create them. An existing
// file of that name is overwritten.
void write_file(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // text is on disk before the caller's next line reads it.
    std::ofstream(file) << text;
}

// An asset folder with two collections: "kitchen" (pan 260 x 70, spoon by viewBox only) and
// "ui" (sparkle 30 x 30).
class Art : public ::testing::Test {
protected:
    // The art is written before the engine is given the folder. The test's name in the path keeps
    // the fixture's tests apart when they run at the same time, and clearing the folder first
    // drops what an earlier run under the same name may have left, which would otherwise show up
    // as extra sprites.
    Art()
    {
        dir_ =
            fs::temp_directory_path() /
            ("candy_render_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        write_file(
            dir_ / "art/kitchen/pan.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="260" height="70" viewBox="0 0 260 70"></svg>)");
        // The spoon has no width or height, and its tag uses single quotes and a line break, so
        // its 40 x 120 can come only from the viewBox of a header written differently from the
        // pan's.
        write_file(dir_ / "art/kitchen/spoon.svg",
                   "<?xml version=\"1.0\"?>\n<svg viewBox='0 0 40 120'\n "
                   "xmlns='http://www.w3.org/2000/svg'/>");
        write_file(dir_ / "art/ui/sparkle.svg", R"(<svg width="30px" height="30px"></svg>)");
        engine_ = std::make_unique<Engine>(EngineOptions{.assets = dir_, .echo_log = false});
        headless_ = std::make_unique<Headless>(*engine_);
    }
    // Headless was built on the engine, so it goes first. The members would be destroyed in that
    // order anyway, but only after this body, and both have to be gone before the folder is
    // removed.
    ~Art() override
    {
        headless_.reset();
        engine_.reset();
        fs::remove_all(dir_);
    }
    World& world() { return engine_->world(); }
    Engine& engine() { return *engine_; }
    Headless& headless() { return *headless_; }

    // The sprite is written to the field directly, as a scene's data would be, and so does not
    // pass through set_sprite and its check against the collection.
    SpriteRenderer& sprite(const std::string& name, const std::string& art, int order = 0,
                           Vec3 at = {}, GameObject* parent = nullptr)
    {
        GameObject& o = world().create_object(name, parent);
        o.set_position(at);
        SpriteRenderer& s = o.add<SpriteRenderer>();
        s.collection = "kitchen";
        s.sprite_ = art;
        s.sorting_order = order;
        return s;
    }
    // Names are kept in list order, so one comparison checks both which items are drawn and in
    // what order. An object with two drawn components appears twice.
    std::vector<std::string> drawn(const std::vector<DrawItem>& items)
    {
        std::vector<std::string> out;
        for (const auto& d : items) out.push_back(d.object);
        return out;
    }

    fs::path dir_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Headless> headless_;
};

using Strings = std::vector<std::string>;

// [SECTION] Art library

TEST_F(Art, LibraryReadsSizesAndRejectsUnreadableArt)
{
    const ArtLibrary& art = engine().art();
    EXPECT_EQ(art.collections(), (Strings{"kitchen", "ui"}));
    EXPECT_EQ(art.sprites("kitchen"), (Strings{"pan", "spoon"}));
    EXPECT_EQ(art.pixel_size("kitchen", "pan"), (Vec2{260, 70}));
    EXPECT_EQ(art.pixel_size("kitchen", "spoon"), (Vec2{40, 120}));
    EXPECT_EQ(art.pixel_size("ui", "sparkle"), (Vec2{30, 30}));
    // The pan exists, but in the kitchen: a sprite is found only under its own collection. Asking
    // for the size of something unknown gives an empty optional, not an exception.
    EXPECT_FALSE(art.has("ui", "pan"));
    EXPECT_FALSE(art.pixel_size("none", "pan"));
    EXPECT_EQ(ArtLibrary::path("ui", "sparkle"), "art/ui/sparkle.svg");

    EXPECT_THROW(ArtLibrary(std::make_shared<FolderAssets>(dir_ / "missing")), InputError);
    write_file(dir_ / "art/ui/broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'></svg>");
    // EXPECT_THROW would not show the message, and the message has to name the file at fault, so
    // the exception is caught by hand.
    try {
        ArtLibrary broken(std::make_shared<FolderAssets>(dir_));
        FAIL() << "an SVG without a size was taken";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.svg"), std::string::npos) << e.what();
    }
}

// The web page's size list, written by the build's script: for the game's own art it says what
// the SVGs say, an SVG without a size stops it, and a list line that is not "collection/sprite
// width height" is refused naming its line.
namespace {

// Runs the script through the shell and returns the shell's status, 0 for success. CMake needs the
// -D definitions ahead of -P to pass them to the script. The quotes keep paths with spaces whole,
// and the output is discarded, so the status is all a caller learns.
int write_size_list(const fs::path& art, const fs::path& list)
{
    const std::string command = std::string("'") + CANDY_CMAKE + "' -DART='" + art.string() +
                                "' -DOUT='" + list.string() + "' -P '" + CANDY_ART_SIZES_SCRIPT +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

}  // namespace

TEST_F(Art, SizeListAgreesWithTheSvgsAndRefusesWhatItCannotRead)
{
    const fs::path game_art = fs::path(CANDY_ASSETS_DIR) / "art";
    ASSERT_EQ(write_size_list(game_art, dir_ / "sizes.txt"), 0);
    // This library reads the SVGs themselves and is the reference; the ones built below with a
    // list as second argument are compared with it.
    const ArtLibrary read(std::make_shared<FolderAssets>(CANDY_ASSETS_DIR));
    // The list written here, and the one the build left in the program's asset folder (which
    // the program reads its art from): every SVG of the art folder is in it, and no other.
    for (const fs::path& list : {dir_ / "sizes.txt", fs::path(CANDY_BUILT_ART_LISTING)}) {
        SCOPED_TRACE(list.string());
        const ArtLibrary listed(std::make_shared<FolderAssets>(CANDY_ASSETS_DIR, list));
        // These comparisons are ASSERTs because the loops below walk the reference's names and ask
        // the listed library for each of them.
        ASSERT_EQ(listed.collections(), read.collections());
        std::size_t sprites = 0;
        for (const std::string& c : read.collections()) {
            ASSERT_EQ(listed.sprites(c), read.sprites(c)) << c;
            for (const std::string& s : read.sprites(c)) {
                EXPECT_EQ(listed.pixel_size(c, s), read.pixel_size(c, s)) << c << "/" << s;
                ++sprites;
            }
        }
        // Two empty libraries would also agree, so the count shows that the loops really compared
        // the game's art.
        EXPECT_GT(sprites, 100u);
    }

    // The fixture's own art: a viewBox alone, "px" sizes.
    ASSERT_EQ(write_size_list(dir_ / "art", dir_ / "small.txt"), 0);
    const ArtLibrary small(std::make_shared<FolderAssets>(dir_, dir_ / "small.txt"));
    EXPECT_EQ(small.pixel_size("kitchen", "spoon"), (Vec2{40, 120}));
    EXPECT_EQ(small.pixel_size("ui", "sparkle"), (Vec2{30, 30}));
    write_file(dir_ / "art/ui/broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'></svg>");
    EXPECT_NE(write_size_list(dir_ / "art", dir_ / "broken.txt"), 0);

    // In turn: no slash, no collection, no sprite, a slash too many, no height, a zero width, a
    // height of 9000, and a width that is not a number.
    for (const char* line :
         {"ui sparkle 30 30", "/sparkle 30 30", "ui/ 30 30", "ui/a/b 30 30", "ui/sparkle 30",
          "ui/sparkle 0 30", "ui/sparkle 30 9000", "ui/sparkle thirty 30"}) {
        write_file(dir_ / "bad.txt", std::string("kitchen/pan 260 70\n") + line + "\n");
        try {
            ArtLibrary bad(std::make_shared<FolderAssets>(dir_, dir_ / "bad.txt"));
            // ADD_FAILURE records the line and carries on, where FAIL would leave the test with
            // the remaining lines untried.
            ADD_FAILURE() << "taken: " << line;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.txt:2: "), std::string::npos) << e.what();
        }
    }
}

// A size a renderer cannot draw is refused with the reason, never drawn blank.
TEST(SvgHeader, SizesFromWidthHeightOrViewBoxAndWhyNot)
{
    // An empty size means the header is refused, and problem is a piece of the reason rather than
    // its whole text. The case with width -10 has a good viewBox too: a bad width is an error and
    // does not fall back to it.
    const struct {
        const char* head;
        std::optional<Vec2> size;
        const char* problem;
    } cases[] = {
        {"<svg width='30px' height=\"20\">", Vec2{30, 20}, ""},
        {"<?xml?><svg viewBox='0 0 64 32'>", Vec2{64, 32}, ""},
        {"<svg width='-10' height='10' viewBox='0 0 10 10'>", std::nullopt,
         "width \"-10\" is not a size from 0 to 8192 pixels"},
        {"<svg width='nan' height='10'>", std::nullopt, "width \"nan\" is not a size"},
        {"<svg width='10' height='1e30'>", std::nullopt, "height \"1e30\" is not a size"},
        {"<svg viewBox='0 0 -5 5'>", std::nullopt, "viewBox \"0 0 -5 5\" is not 4 numbers"},
        {"<svg>", std::nullopt, "no width and height, and no viewBox"},
        {"<html>", std::nullopt, "no <svg> tag in its first 4096 bytes"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_EQ(svg_header_size(c.head, problem), c.size) << c.head;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.head << ": " << problem;
    }
}

// [SECTION] Sprites

TEST_F(Art, SpriteNotInItsCollectionLogsOneLineAndKeepsTheOldSprite)
{
    SpriteRenderer& s = sprite("oven", "pan");
    world().guard(&s, "skin", [&] { s.set_sprite("spoon"); });
    EXPECT_EQ(s.sprite(), "spoon");
    EXPECT_TRUE(engine().log().lines().empty());

    // The sparkle is in the art folder, so this fails only because the search stays in the
    // component's own collection. The refused call must leave "spoon" in place, and its log line
    // must name the sprite, the collection and the object, which is what someone needs to find the
    // mistake.
    world().guard(&s, "skin", [&] { s.set_sprite("sparkle"); });  // a ui sprite
    EXPECT_EQ(s.sprite(), "spoon");
    ASSERT_EQ(engine().log().lines().size(), 1u);
    const std::string& line = engine().log().lines()[0];
    EXPECT_NE(line.find("\"sparkle\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"kitchen\""), std::string::npos) << line;
    EXPECT_NE(line.find("oven"), std::string::npos) << line;
}

// [SECTION] The draw list

TEST_F(Art, DrawListSortsByOrderThenDepthThenSceneOrderAndSkipsWhatIsOff)
{
    // Objects are created out of drawing order on purpose. Within order 1 the larger z is drawn
    // first, so "far" (z 1) precedes those at z 0 and "near" (z -1) comes last; "first" and
    // "second" tie on both and keep the order they were created in.
    sprite("bg", "pan", -5);
    sprite("late", "pan", 2);
    sprite("far", "pan", 1, {0, 0, 1});
    sprite("near", "pan", 1, {0, 0, -1});
    sprite("first", "pan", 1);
    sprite("second", "pan", 1);
    sprite("off", "pan", 1).set_enabled(false);
    sprite("hidden", "pan", 1).object().set_active(false);
    GameObject& parent = world().create_object("panel");
    parent.set_active(false);
    // The child is itself active and enabled; only its parent being off keeps it out of the first
    // list.
    sprite("child", "pan", 1, {}, &parent);
    sprite("blank", "", 1);
    GameObject& mask = world().create_object("bite");
    SpriteMask& m = mask.add<SpriteMask>();
    m.collection = "kitchen";
    m.sprite = "spoon";
    // The mask is sorted by its front order. With 1 it lands among the order 1 items at z 0, after
    // "second" because it was created later; sorted by back, 0, it would come before "far".
    m.back = 0;
    m.front = 1;
    GameObject& stream = world().create_object("stream");
    MeshRenderer& mesh = stream.add<MeshRenderer>();
    mesh.collection = "kitchen";
    mesh.sprite = "spoon";
    mesh.sorting_order = 3;
    GameObject& ui = world().create_object("bar");
    // Both components sit on one object, so the UI list names "bar" twice, the image first as it
    // was added first.
    ui.add<UIImage>().set_fill_amount(0.25f);
    ui.add<UIText>().text = "10";

    DrawList list = build_draw_list(world());
    EXPECT_EQ(drawn(list.world),
              (Strings{"bg", "far", "first", "second", "bite", "near", "late", "stream"}));
    EXPECT_EQ(drawn(list.ui), (Strings{"bar", "bar"}));

    const DrawItem& bite = list.world[4];
    EXPECT_EQ(bite.kind, DrawKind::Mask);
    EXPECT_EQ(bite.mask_back, 0);
    EXPECT_EQ(bite.mask_front, 1);
    EXPECT_EQ(list.world[0].size, (Vec2{2.6f, 0.7f}));  // SVG px / 100
    EXPECT_EQ(list.ui[0].kind, DrawKind::UiImage);
    EXPECT_FLOAT_EQ(list.ui[0].fill, 0.25f);
    EXPECT_EQ(list.ui[1].text, "10");

    // Switching renderers on and off shows at once in the next list.
    mesh.set_enabled(false);
    // The child now takes its place by creation, after "second" and before the mask, and is named
    // by its path, "panel/child". The stream is gone because its renderer was disabled.
    parent.set_active(true);
    list = build_draw_list(world());
    EXPECT_EQ(drawn(list.world),
              (Strings{"bg", "far", "first", "second", "panel/child", "bite", "near", "late"}));
}

TEST_F(Art, WorldItemsCarryTheObjectsTransformAndTheCamera)
{
    GameObject& cam = world().create_object("Main Camera");
    // Only x and y reach the list's camera centre; the z of -10 has no part in it.
    cam.set_position({0.5f, 1, -10});
    cam.add<Camera>().half_height = 4;
    SpriteRenderer& s = sprite("pan", "pan", 0, {1, 2, 0});
    s.object().set_local_scale({2, 2, 1});
    s.color = {1, 0, 0, 0.5f};
    DrawList list = build_draw_list(world());
    EXPECT_EQ(list.camera_center, (Vec2{0.5f, 1}));
    EXPECT_FLOAT_EQ(list.camera_half_height, 4);
    ASSERT_EQ(list.world.size(), 1u);
    // The item's size is kept apart from its transform, so the corner is given as half the
    // unscaled 2.6 x 0.7 picture. Doubled it is (2.6, 0.7), and moved by (1, 2) it is (3.6, 2.7).
    Vec3 corner = list.world[0].transform.apply({1.3f, 0.35f, 0});  // the sprite's top right
    EXPECT_NEAR(corner.x, 3.6f, 1e-5f);
    EXPECT_NEAR(corner.y, 2.7f, 1e-5f);
    EXPECT_EQ(list.world[0].color, (Color{1, 0, 0, 0.5f}));
}

TEST_F(Art, APicturesCentreOffItsOriginTurnsAndSwellsWithTheObject)
{
    SpriteRenderer& s = sprite("pan", "pan", 0, {1, 2, 0.5f});
    s.center = {0.4f, -0.1f};
    s.object().set_local_scale({2, 2, 1});
    s.object().set_local_rotation({0, 0, 90});
    DrawList list = build_draw_list(world());
    ASSERT_EQ(list.world.size(), 1u);
    // The middle: the offset doubled, then turned a quarter to the left.
    Vec3 middle = list.world[0].transform.apply({0, 0, 0});
    // The offset (0.4, -0.1) doubles to (0.8, -0.2), a quarter turn makes it (0.2, 0.8), and the
    // object's place (1, 2) brings it to (1.2, 2.8).
    EXPECT_NEAR(middle.x, 1.2f, 1e-5f);
    EXPECT_NEAR(middle.y, 2.8f, 1e-5f);
    EXPECT_FLOAT_EQ(list.world[0].depth, 0.5f);
    EXPECT_EQ(s.dump_state()["center"], nlohmann::json::array({0.4f, -0.1f}));
}

// [SECTION] UI

TEST(UiImage, FillAmountIsKeptWithinZeroAndOne)
{
    World world;
    UIImage& img = world.create_object("bar").add<UIImage>();
    // Not-a-number needs its own case because it compares false with both limits and could slip
    // through a plain clamp. It has to come out as 0, an empty bar.
    const std::pair<float, float> cases[] = {
        {0.3f, 0.3f},
        {-0.5f, 0},
        {1.7f, 1},
        {1, 1},
        {0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 1},
    };
    for (auto [in, out] : cases) {
        img.set_fill_amount(in);
        EXPECT_EQ(img.fill_amount(), out) << in;
    }
    // A value written by a scene is clamped as well.
    img.fill_ = 3;
    // The field was written past the setter, so the limit has to be applied on reading too.
    EXPECT_EQ(img.fill_amount(), 1);

    // The loading bar's steps: single-precision sums leave 200 steps of 0.005 just short of
    // full; the 201st fills it.
    img.set_fill_amount(0);
    for (int i = 0; i < 200; ++i) img.set_fill_amount(img.fill_amount() + 0.005f);
    EXPECT_LT(img.fill_amount(), 1.0f);
    // The sum now passes 1 and is clamped to exactly 1, which is why the next check can compare
    // for equality.
    img.set_fill_amount(img.fill_amount() + 0.005f);
    EXPECT_EQ(img.fill_amount(), 1.0f);
}

// [SECTION] Particles

ParticleSystem& sparkle(World& world, const std::string& name, bool loop)
{
    // The system is only set up here; nothing is emitted until the caller plays it. It stands away
    // from the origin, so a particle left at the origin is not mistaken for one at its source.
    GameObject& o = world.create_object(name);
    o.set_position({1, 1, 0});
    ParticleSystem& p = o.add<ParticleSystem>();
    p.count = 10;
    p.lifetime = 0.5f;
    p.loop = loop;
    p.colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    return p;
}

TEST_F(Art, BurstIsDeterministicFadesAndEnds)
{
    // The two systems differ only in name. Their particles must match one by one, which would fail
    // if both drew from one shared random sequence or if the name changed the outcome.
    ParticleSystem& a = sparkle(world(), "star", false);
    ParticleSystem& b = sparkle(world(), "star2", false);
    a.play();
    b.play();
    EXPECT_TRUE(a.is_playing());
    ASSERT_EQ(a.particles().size(), 10u);
    EXPECT_EQ(a.particles()[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(a.particles()[1].color, (Color{0, 0, 1, 1}));
    headless().run_frames(10);
    for (std::size_t i = 0; i < a.particles().size(); ++i) {
        EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
        EXPECT_NE(a.particles()[i].position, (Vec3{1, 1, 0}));  // they fly out
    }
    // Drawn as sparkles of the ui collection, fading.
    DrawList list = build_draw_list(world());
    // Ten particles from each of the two systems.
    ASSERT_EQ(list.world.size(), 20u);
    EXPECT_EQ(list.world[0].sprite, "sparkle");
    EXPECT_LT(list.world[0].color.a, 1.0f);
    EXPECT_GT(list.world[0].color.a, 0.0f);

    // With the ten frames before, that makes 31. The burst then ends by itself, with no call to
    // stop.
    headless().run_frames(21);  // past the half-second life
    EXPECT_TRUE(a.particles().empty());
    EXPECT_FALSE(a.is_playing());
    EXPECT_TRUE(build_draw_list(world()).world.empty());
}

TEST_F(Art, LoopEmitsWhilePlayingAndStopLetsTheLiveOnesFade)
{
    ParticleSystem& p = sparkle(world(), "sugar", true);
    p.play();
    // Two seconds are four lifetimes, so the stream has long settled: 10 particles per half
    // second, each living half a second, keeps about 10 alive. The bounds leave room for where the
    // frames fall.
    headless().run_seconds(2);
    EXPECT_TRUE(p.is_playing());
    // A steady stream of `count` per lifetime.
    EXPECT_GE(p.particles().size(), 8u);
    EXPECT_LE(p.particles().size(), 11u);

    p.stop();
    // Playing means emitting: it is false at once, while particles are still in the air.
    EXPECT_FALSE(p.is_playing());
    std::size_t live = p.particles().size();
    headless().step();
    EXPECT_LE(p.particles().size(), live);  // no new ones
    // The last particle was born before the stop, so one step and a whole lifetime later none can
    // be left.
    headless().run_seconds(0.5f);
    EXPECT_TRUE(p.particles().empty());

    // Played and stopped by name, as the stages do.
    p.object().send("play");
    EXPECT_TRUE(p.is_playing());
    p.object().send("stop");
    EXPECT_FALSE(p.is_playing());
}

// [SECTION] Dump

TEST_F(Art, DumpShowsWhatThePlayerSees)
{
    SpriteRenderer& s = sprite("oven", "pan", 4);
    s.color = {1, 1, 1, 0.5f};
    s.object().add<BoxCollider>().set_enabled(false);
    GameObject& b = world().create_object("next");
    b.add<UIImage>().set_fill_amount(0.5f);
    // Not interactable is a separate state from disabled: the dump must show this button as still
    // enabled.
    b.add<UIButton>().interactable = false;
    b.add<UIText>().text = "Next";
    ParticleSystem& star = sparkle(world(), "star", false);
    star.play();
    headless().step();

    nlohmann::json dump = engine().dump();
    // Returns a copy of the first component of that type on the object of that name. If there is
    // none it records a failure and returns a null value, so the checks that follow fail too, but
    // the test runs on.
    auto component = [&](const std::string& object, const std::string& type) {
        for (const auto& o : dump["objects"])
            if (o["name"] == object)
                for (const auto& c : o["components"])
                    if (c["type"] == type) return c;
        ADD_FAILURE() << object << " " << type;
        return nlohmann::json();
    };
    auto sr = component("oven", "SpriteRenderer");
    EXPECT_EQ(sr["sprite"], "pan");
    EXPECT_EQ(sr["collection"], "kitchen");
    EXPECT_EQ(sr["enabled"], true);
    EXPECT_EQ(sr["sorting_order"], 4);
    // Index 3 is alpha. One half is exact in binary, so it can be compared for equality after its
    // way through JSON.
    EXPECT_EQ(sr["color"][3], 0.5f);
    EXPECT_EQ(component("oven", "BoxCollider")["enabled"], false);
    EXPECT_EQ(component("next", "UIButton")["interactable"], false);
    EXPECT_EQ(component("next", "UIButton")["enabled"], true);
    EXPECT_EQ(component("next", "UIImage")["fill"], 0.5f);
    EXPECT_EQ(component("next", "UIText")["text"], "Next");
    EXPECT_EQ(component("star", "ParticleSystem")["playing"], true);
    EXPECT_EQ(dump["draw_list"]["world"].back()["sprite"],
              "kitchen/pan");  // order 4, over the sparkles
}

}  // namespace
