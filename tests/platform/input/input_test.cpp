// Cameras, colliders, ray casts and the pointer's press / drag / release calls, played through
// the engine and the headless driver on tiny scenes built in code.
#include "platform/input/input.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/ui.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace candy;

namespace {

// Writes what the pointer did to it, with the frame, into a shared journal.
class Recorder : public Component {
public:
    static constexpr const char* kTypeName = "Recorder";
    static void reflect(Reflect<Recorder>& r) { r.op("clicked", &Recorder::clicked); }
    std::vector<std::string>* journal = nullptr;
    bool wants_pointer() const override { return true; }
    void on_press() override { note("press"); }
    void on_drag() override { note("drag"); }
    void on_release() override { note("release"); }
    void clicked() { note("clicked"); }

private:
    void note(const char* what) { journal->push_back(object().name() + " " + what); }
};

// Removes itself on its first drag, as the kitchen's drag handler does when an item is dropped.
class DropsOut : public Recorder {
public:
    static constexpr const char* kTypeName = "DropsOut";
    void on_drag() override
    {
        Recorder::on_drag();
        object().remove(*this);
    }
};

class Pointer : public ::testing::Test {
protected:
    explicit Pointer(int width = 720, int height = 1280)
        : engine_(EngineOptions{.assets = "/nonexistent",
                                .echo_log = false,
                                .screen_width = width,
                                .screen_height = height}),
          headless(engine_)
    {
        GameObject& cam = world().create_object("Main Camera");
        cam.set_position({0, 0, -10});
        cam.add<Camera>();
    }
    World& world() { return engine_.world(); }
    Engine& engine() { return engine_; }

    GameObject& box(const std::string& name, Vec3 at, Vec3 size = {1, 1, 0.2f})
    {
        GameObject& o = world().create_object(name);
        o.set_position(at);
        o.add<BoxCollider>().size = size;
        o.add<Recorder>().journal = &journal;
        return o;
    }
    GameObject& button(const std::string& name, float x, float y, float w, float h)
    {
        GameObject& o = world().create_object(name);
        UIImage& img = o.add<UIImage>();
        img.x = x, img.y = y, img.w = w, img.h = h;
        o.add<UIButton>().on_click = "clicked";
        o.add<Recorder>().journal = &journal;
        return o;
    }
    // Steps one frame and returns what it journaled.
    std::vector<std::string> frame()
    {
        journal.clear();
        headless.step();
        return journal;
    }

    Engine engine_;

public:
    Headless headless;
    std::vector<std::string> journal;
};

using Strings = std::vector<std::string>;

// [SECTION] Cameras

struct ScreenCase {
    int width, height;
    Vec2 top_left_of_picture;  // where world (-2.8125, 5) lands: the letterbox's corner
};

class CameraScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CameraScreens, RoundTripsAndLetterboxAgreeWithTheUiLayout)
{
    ScreenCase c = GetParam();
    Engine engine(EngineOptions{.assets = "/nonexistent",
                                .echo_log = false,
                                .screen_width = c.width,
                                .screen_height = c.height});
    GameObject& o = engine.world().create_object("cam");
    o.set_position({0, 0, -10});
    Camera& cam = o.add<Camera>();

    Vec2 corner = cam.world_to_screen({-2.8125f, 5, 0});
    EXPECT_NEAR(corner.x, c.top_left_of_picture.x, 0.01f);
    EXPECT_NEAR(corner.y, c.top_left_of_picture.y, 0.01f);
    Vec2 ref = screen_to_reference(corner, safe_frame(c.width, c.height));
    EXPECT_NEAR(ref.x, 0, 0.02f);
    EXPECT_NEAR(ref.y, 0, 0.02f);

    for (Vec2 p : {Vec2{0, 0}, Vec2{1.89f, -0.18f}, Vec2{-2.5f, 4.9f}}) {
        Vec3 back = cam.screen_to_world(cam.world_to_screen({p.x, p.y, 0}));
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
    }
    // The screen's centre is the eye; depth counts from the near plane.
    Vec3 mid = cam.screen_to_world({c.width / 2.0f, c.height / 2.0f}, 2.0f);
    EXPECT_NEAR(mid.x, 0, 1e-4f);
    EXPECT_NEAR(mid.y, 0, 1e-4f);
    EXPECT_FLOAT_EQ(mid.z, -10 + 0.3f + 2.0f);
    Ray ray = cam.screen_ray({0, 0});
    EXPECT_EQ(ray.direction, (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(ray.origin.z, -9.7f);

    // A moved camera sees a moved world.
    o.set_position({1, -2, -10});
    Vec3 seen = cam.screen_to_world({c.width / 2.0f, c.height / 2.0f});
    EXPECT_NEAR(seen.x, 1, 1e-4f);
    EXPECT_NEAR(seen.y, -2, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CameraScreens,
    ::testing::Values(ScreenCase{720, 1280, {0, 0}}, ScreenCase{360, 640, {0, 0}},
                      ScreenCase{1000, 1280, {140, 0}},  // bars at the sides
                      ScreenCase{720, 1600, {0, 160}}),  // bars above and below
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST(MainCamera, PrefersTheMainOneAndSkipsInactiveOnes)
{
    World world;
    EXPECT_EQ(main_camera(world), nullptr);
    GameObject& a = world.create_object("a");
    Camera& side = a.add<Camera>();
    side.main = false;
    GameObject& b = world.create_object("b");
    Camera& main = b.add<Camera>();
    EXPECT_EQ(main_camera(world), &main);
    b.set_active(false);
    EXPECT_EQ(main_camera(world), &side);
}

// [SECTION] Colliders and ray casts

TEST_F(Pointer, RayCastsHitMissAndFindTheNearestEnabledCollider)
{
    GameObject& far = box("far", {0, 0, 0});
    GameObject& near = box("near", {0.3f, 0, -1});
    GameObject& scaled = box("scaled", {2, 3, 0});
    scaled.set_local_scale({2, 0.5f, 1});
    auto& col = scaled.require<BoxCollider>();
    col.center = {0.25f, 0, 0};

    auto bounds = col.world_bounds();
    EXPECT_EQ(bounds.first, (Vec3{1.5f, 2.75f, -0.1f}));
    EXPECT_EQ(bounds.second, (Vec3{3.5f, 3.25f, 0.1f}));

    auto cast = [&](Vec2 at, float max = 100.0f) {
        return raycast_all(world(), Ray{{at.x, at.y, -9.7f}, {0, 0, 1}}, max);
    };
    struct Case {
        const char* what;
        Vec2 at;
        float max;
        const GameObject* hit;
        float distance;
    };
    const Case cases[] = {
        {"both under the ray: the nearer", {0.4f, 0}, 100, &near, 8.6f},
        {"only the far one", {-0.4f, 0}, 100, &far, 9.6f},
        {"scale and centre offset count", {3.4f, 3.2f}, 100, &scaled, 9.6f},
        {"outside the scaled box", {2.45f, 3.3f}, 100, nullptr, 0},
        {"nothing there", {-2, -4}, 100, nullptr, 0},
        {"stops short of the nearer", {0.4f, 0}, 8.0f, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto hit = cast(c.at, c.max);
        ASSERT_EQ(hit.has_value(), c.hit != nullptr) << c.what;
        if (!hit) continue;
        EXPECT_EQ(&hit->collider->object(), c.hit) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.what;
    }

    // A box with no area across the ray is hit by nothing, not even through its exact point or
    // edge; a flat one facing the camera is still there.
    GameObject& shut = box("shut", {-2, -1, 0});
    shut.set_local_scale({0, 0, 0});
    EXPECT_FALSE(cast({-2, -1})) << "scaled to nothing";
    shut.set_local_scale({1, 0, 1});
    EXPECT_FALSE(cast({-2, -1})) << "squashed to a line";
    shut.set_local_scale({1, 1, 0});
    ASSERT_TRUE(cast({-2, -1})) << "flat, facing the camera";
    EXPECT_NEAR(cast({-2, -1})->distance, 9.7f, 1e-4f);

    // A disabled collider and an inactive object are not there for the ray.
    near.require<BoxCollider>().set_enabled(false);
    EXPECT_EQ(&cast({0.4f, 0})->collider->object(), &far);
    far.set_active(false);
    EXPECT_FALSE(cast({0.4f, 0}));
    // One collider on its own.
    EXPECT_NEAR(*near.require<BoxCollider>().raycast({{0.4f, 0, -9.7f}, {0, 0, 1}}, 100), 8.6f,
                1e-4f);
    EXPECT_FALSE(near.require<BoxCollider>().raycast({{0.4f, 0, -9.7f}, {0, 0, 1}}, 8.0f));
}

// Stands for a button switched off: its object's collider lets rays through.
class LetsThrough : public Component {
public:
    static constexpr const char* kTypeName = "LetsThrough";
    bool lets_rays_through() const override { return true; }
};

TEST_F(Pointer, AColliderLetThroughIsPassedUnlessSomethingOnItWantsThePointer)
{
    GameObject& back = box("back", {0, 0, 0});
    GameObject& front = box("front", {0, 0, -1});
    front.add<LetsThrough>();
    auto cast = [&] {
        return &raycast_all(world(), {{0, 0, -9.7f}, {0, 0, 1}}, 100)->collider->object();
    };
    // The front one's Recorder takes pointer events: the collider is there for it.
    EXPECT_EQ(cast(), &front);
    headless.press({0, 0});
    EXPECT_EQ(frame(), (Strings{"front press"}));
    headless.release();
    frame();

    // With nothing on it that wants the pointer, the ray and the press go through to the back.
    front.require<Recorder>().set_enabled(false);
    EXPECT_EQ(cast(), &back);
    headless.press({0, 0});
    EXPECT_EQ(frame(), (Strings{"back press"}));
}

// [SECTION] Pointer dispatch

TEST_F(Pointer, PressDragEveryHeldFrameAndReleaseWhereverItComesUp)
{
    box("back", {1, 2, 0});
    box("front", {1, 2, -1});  // nearer the camera: it takes the press

    headless.press({1, 2});
    EXPECT_EQ(frame(), (Strings{"front press"}));
    EXPECT_EQ(frame(), (Strings{"front drag"}));  // held, not moved
    headless.move({-2, -4});                      // off every collider
    EXPECT_EQ(frame(), (Strings{"front drag"}));
    headless.release();
    EXPECT_EQ(frame(), (Strings{"front release"}));
    EXPECT_EQ(frame(), Strings{});

    // A press on nothing calls nothing, even when the pointer then crosses a collider.
    headless.press({-2, -4});
    EXPECT_EQ(frame(), Strings{});
    headless.move({1, 2});
    EXPECT_EQ(frame(), Strings{});
    headless.release();
    EXPECT_EQ(frame(), Strings{});
}

TEST_F(Pointer, DownAndUpInOneFrameInEitherOrder)
{
    // A window backend sees every button event of a frame at once: a quick click is down and
    // up together; a release and a new press together keep the button held.
    box("a", {-1, 0, 0});
    box("b", {1, 0, 0});
    GameObject& ui = button("ok", 0, 0, 100, 100);
    ui.require<UIButton>().target = world().find("a")->ref();
    auto frame_with = [&](Vec2 world_at, bool held, bool down, bool up) {
        InputState& s = engine().input().state();
        s.pointer = headless.world_to_screen(world_at);
        s.pointer_held = held, s.pointer_down = down, s.pointer_up = up;
        journal.clear();
        engine().frame(1.0f / 60.0f);
        return journal;
    };
    EXPECT_EQ(frame_with({-1, 0}, false, true, true), (Strings{"a press", "a release"}));
    EXPECT_EQ(frame_with({-2.5f, 4.8f}, false, true, true),
              (Strings{"a clicked"}));  // the ok button

    EXPECT_EQ(frame_with({-1, 0}, true, true, false), (Strings{"a press"}));
    EXPECT_EQ(frame_with({1, 0}, true, true, true), (Strings{"a release", "b press"}));
    EXPECT_EQ(frame_with({1, 0}, true, false, false), (Strings{"b drag"}));
    EXPECT_EQ(frame_with({1, 0}, false, false, true), (Strings{"b release"}));
}

TEST_F(Pointer, ScriptedTapReachesTheColliderThroughTheCamera)
{
    box("sugar", {0.04f, 0.29f, 0}, {0.2f, 0.2f, 0.2f});
    headless.schedule(parse_input_script(
        nlohmann::json::parse(R"([{"at": 0.05, "tap": [0.04, 0.29]}])"), "script"));
    Strings all;
    for (int i = 0; i < 10; ++i)
        for (auto& s : frame()) all.push_back(s);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "sugar press");
    EXPECT_EQ(all.back(), "sugar release");
}

TEST_F(Pointer, ScriptedFingersTapTogetherAsTouchesAndLeaveThePointerAlone)
{
    headless.schedule(
        parse_input_script(nlohmann::json::parse(R"([{"at": 0.05, "tap": [0.04, 0.29], "finger": 1},
                                  {"at": 0.05, "tap": [100, 200], "screen": true, "finger": 2}])"),
                           "script"));
    std::vector<std::vector<Touch>> frames;
    for (int i = 0; i < 8; ++i) {
        headless.step();
        const InputState& in = engine().input().state();
        EXPECT_FALSE(in.pointer_down || in.pointer_held);
        if (!in.touches.empty()) frames.push_back(in.touches);
    }
    ASSERT_GE(frames.size(), 2u);
    ASSERT_EQ(frames.front().size(), 2u);  // both fingers down in one frame
    const Vec2 first = headless.world_to_screen({0.04f, 0.29f});
    for (const Touch& t : frames.front()) EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(frames.front()[0].position, first);
    EXPECT_EQ(frames.front()[1].position, (Vec2{100, 200}));
    ASSERT_EQ(frames.back().size(), 2u);  // and up in one frame, a tap's hold later
    for (const Touch& t : frames.back()) EXPECT_EQ(t.phase, TouchPhase::Ended);
}

TEST_F(Pointer, ComponentsThatGoMidDragGetNothingMore)
{
    GameObject& a = box("a", {-1, 0, 0});
    GameObject& dropper = world().create_object("dropper");
    dropper.set_position({1, 0, 0});
    dropper.add<BoxCollider>();
    dropper.add<DropsOut>().journal = &journal;

    // Disabled mid-drag.
    headless.press({-1, 0});
    EXPECT_EQ(frame(), (Strings{"a press"}));
    a.require<Recorder>().set_enabled(false);
    EXPECT_EQ(frame(), Strings{});
    headless.release();
    EXPECT_EQ(frame(), Strings{});
    a.require<Recorder>().set_enabled(true);

    // Removed by its own drag call.
    headless.press({1, 0});
    EXPECT_EQ(frame(), (Strings{"dropper press"}));
    EXPECT_EQ(frame(), (Strings{"dropper drag"}));
    EXPECT_EQ(frame(), Strings{});
    headless.release();
    EXPECT_EQ(frame(), Strings{});

    // Its object destroyed mid-drag: the release has nowhere to go, and nothing breaks.
    headless.press({-1, 0});
    EXPECT_EQ(frame(), (Strings{"a press"}));
    world().destroy(a);
    EXPECT_EQ(frame(), Strings{});
    headless.release();
    EXPECT_EQ(frame(), Strings{});
}

TEST_F(Pointer, UiButtonTakesThePressAndClicksOnReleaseInsideWhileInteractable)
{
    // The button's rectangle covers the collider's spot on screen (world (0, 0) is the
    // reference layout's centre, 360 x 640).
    box("world", {0, 0, 0});
    GameObject& b = button("play", 260, 590, 200, 100);
    GameObject& elsewhere = world().create_object("elsewhere");
    elsewhere.add<Recorder>().journal = &journal;
    UIButton& ui = b.require<UIButton>();

    struct Case {
        const char* what;
        bool interactable;
        bool to_elsewhere;
        Vec2 release_at;
        Strings on_release;
    };
    const Case cases[] = {
        {"released inside", true, false, {0, 0}, {"play clicked"}},
        {"to its target", true, true, {0, 0}, {"elsewhere clicked"}},
        {"released outside", true, false, {2, 4}, {}},
        {"not interactable, and still covering the world", false, false, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        ui.interactable = c.interactable;
        ui.target = c.to_elsewhere ? elsewhere.ref() : ObjectRef{};
        headless.press({0, 0});
        EXPECT_EQ(frame(), Strings{}) << c.what;
        EXPECT_EQ(frame(), Strings{}) << c.what;
        headless.release(c.release_at);
        EXPECT_EQ(frame(), c.on_release) << c.what;
    }

    // Greyed out between press and release: no click.
    ui.interactable = true;
    headless.press({0, 0});
    frame();
    ui.interactable = false;
    headless.release();
    EXPECT_EQ(frame(), Strings{});

    // A button that is not shown leaves the world to the collider.
    const std::function<void(bool)> hide[] = {
        [&](bool off) { b.set_active(!off); },
        [&](bool off) { b.require<UIImage>().set_enabled(!off); },
        [&](bool off) { ui.set_enabled(!off); },
    };
    for (const auto& set_hidden : hide) {
        set_hidden(true);
        headless.press({0, 0});
        EXPECT_EQ(frame(), (Strings{"world press"}));
        headless.release();
        EXPECT_EQ(frame(), (Strings{"world release"}));
        set_hidden(false);
    }
}

TEST_F(Pointer, AUiImageDrawnOverAButtonCoversItAndLeavesTheWorldBelowAsItWas)
{
    // A full-screen panel image comes later in scene order than the button, so it is drawn
    // over it: the button under it takes no press, and the world below takes the press as it
    // does under any image.
    box("world", {0, 0, 0});
    button("play", 260, 590, 200, 100);
    GameObject& panel = world().create_object("panel");
    UIImage& img = panel.add<UIImage>();
    img.x = 0, img.y = 0, img.w = 720, img.h = 1280;

    headless.press({0, 0});
    EXPECT_EQ(frame(), (Strings{"world press"}));
    headless.release();
    EXPECT_EQ(frame(), (Strings{"world release"}));

    panel.set_active(false);
    headless.press({0, 0});
    frame();
    headless.release();
    EXPECT_EQ(frame(), (Strings{"play clicked"}));
}

TEST_F(Pointer, ButtonWhoseTargetHasGoneLogsInsteadOfClickingItself)
{
    GameObject& b = button("next", 0, 0, 720, 1280);
    GameObject& gone = world().create_object("gone");
    b.require<UIButton>().target = gone.ref();
    world().destroy(gone);
    frame();
    engine().log().clear();
    headless.press({0, 0});
    frame();
    headless.release();
    EXPECT_EQ(frame(), Strings{});
    ASSERT_EQ(engine().log().lines().size(), 1u);
    EXPECT_NE(engine().log().lines()[0].find("target has gone"), std::string::npos);
}

class WidePointer : public Pointer {
protected:
    WidePointer() : Pointer(1000, 1280) {}
};

TEST_F(WidePointer, LetterboxedScreenStillHitsWhatIsDrawnThere)
{
    box("pan", {-2.5f, 4.5f, 0}, {0.4f, 0.4f, 0.2f});
    button("corner", 0, 0, 60, 60);  // the reference layout's top-left corner
    // Screen pixels: the picture starts 140 px in.
    headless.press_screen(headless.world_to_screen({-2.5f, 4.5f}));
    EXPECT_EQ(frame(), (Strings{"pan press"}));
    headless.release();
    frame();
    headless.press_screen({150, 10});
    frame();
    headless.release();
    EXPECT_EQ(frame(), (Strings{"corner clicked"}));
}

}  // namespace

namespace candy {
namespace {

// Each fault of a script names the event, the key and what is wrong, at its place in the file.
TEST(InputScript, BadEventsNameTheirKey)
{
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {R"([{"at": true, "tap": [0, 0]}])", "s.json:1:9: event 0.at: expected a number, got true"},
        {R"([{"frame": 18446744073709551615, "key": "back"}])",
         "s.json:1:12: event 0.frame: expected a whole number from 0 to 5184000, got "
         "18446744073709551615"},
        {R"([{"frame": 1.5, "key": "back"}])",
         "s.json:1:12: event 0.frame: expected a whole number from 0 to 5184000, got 1.5"},
        {R"([{"at": 1e20, "key": "back"}])",
         "s.json:1:9: event 0.at: expected a number from 0 to 86400, got 1e+20"},
        {R"([{"at": 1, "tap": [0, false]}])",
         "s.json:1:19: event 0.tap: expected a number, got false"},
        {R"([{"at": 1, "tap": [0, 0], "hold": -1}])",
         "s.json:1:35: event 0.hold: expected a number from 0 to 3600, got -1"},
        {R"([{"at": 1, "tap": [0, 0], "tapp": 1}])", "s.json:1:35: event 0: unknown key \"tapp\""},
        {R"([{"at": 1, "tap": [0, 0], "move": [1, 1]}])",
         "event 0.tap: has both \"move\" and \"tap\""},
        {R"([{"at": 1, "key": 3}])", "s.json:1:19: event 0.key: expected a string, got 3"},
        {R"([{"at": 1, "key": "back", "finger": 1}])",
         "event 0.finger: belongs to a tap, press, move or release"},
        {R"([{"at": 1, "tap": [0, 0], "finger": -1}])",
         "event 0.finger: expected a whole number from 0 to 99, got -1"},
        {R"({"at": 1})", "s.json:1:1: expected a JSON array of events"},
    };
    for (const auto& c : cases) {
        try {
            parse_input_script(JsonDoc::parse(c.script, "s.json"));
            ADD_FAILURE() << c.script;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace candy
