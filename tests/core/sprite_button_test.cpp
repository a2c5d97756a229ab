// The sprite button on a tiny scene built in code: a camera, the button at the origin (a
// 1 x 1 collider, since it has no sprite) and a target that records the calls it gets.
#include "core/sprite_button.hpp"

#include "app/game.hpp"
#include "platform/audio/audio.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/tween/tween.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace candy;

namespace {

class Recorder : public Component {
public:
    static constexpr const char* kTypeName = "Recorder";
    static void reflect(Reflect<Recorder>& r)
    {
        r.op("down", &Recorder::down)
            .op("up", &Recorder::up)
            .op("pick", &Recorder::pick)
            .op("off", &Recorder::off);
    }
    void down() { calls.push_back("down"); }
    void up() { calls.push_back("up"); }
    void pick(int n) { calls.push_back("pick " + std::to_string(n)); }
    // Switches the button that called it off, as a stage does with a button used once.
    void off()
    {
        calls.push_back("off");
        if (button) button->set_enabled(false);
    }
    std::vector<std::string> calls;
    Component* button = nullptr;
};

// The real sounds and no art: the button has no sprite, and reading the whole art library
// would cost each test more than everything it plays.
struct SoundsOnlyAssets {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("candy-button-assets-" + std::to_string(std::random_device{}()));
    SoundsOnlyAssets()
    {
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directory_symlink(
            std::filesystem::path(CANDY_ASSETS_DIR) / "sounds", dir / "sounds");
    }
    ~SoundsOnlyAssets()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);  // the link goes, not what it points at
    }
};

const std::filesystem::path& sounds_only_assets()
{
    static const SoundsOnlyAssets assets;
    return assets.dir;
}

struct ButtonScene {
    ComponentRegistry registry;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Headless> headless;
    GameObject* button = nullptr;
    SpriteButton* sprite_button = nullptr;
    Recorder* target = nullptr;

    explicit ButtonScene(float target_scale = 1.1f, int item = 0, std::string up = "up")
    {
        register_all_components(registry);
        registry.add<Recorder>();
        EngineOptions options;
        options.assets = sounds_only_assets();
        options.registry = &registry;
        options.echo_log = false;
        engine = std::make_unique<Engine>(options);
        headless = std::make_unique<Headless>(*engine);
        World& w = engine->world();

        GameObject& cam = w.create_object("Main Camera");
        cam.set_position({0, 0, -10});
        cam.add<Camera>();
        GameObject& t = w.create_object("target");
        target = &t.add<Recorder>();

        button = &w.create_object("button");
        button->set_local_scale({2, 2, 1});
        sprite_button = &button->add<SpriteButton>();
        sprite_button->target = t.ref();
        sprite_button->down_operation = "down";
        sprite_button->up_operation = std::move(up);
        sprite_button->item_number = item;
        sprite_button->press_scale = target_scale;
        sprite_button->down_sound = "button_down";
        sprite_button->up_sound = "button_up";
        sprite_button->pressed_sound = "button_pressed";
        headless->step();  // scene start: collider, audio source
    }

    void steps(int n) { headless->run_frames(n); }
    const std::vector<std::string>& sounds() const { return engine->audio().one_shots(); }
    std::vector<std::string> calls() const { return target->calls; }
};

const std::vector<std::string> kTapSounds = {"button_down", "button_pressed"};

TEST(SpriteButton, SetUpGivesAThinColliderAndASilentSource)
{
    ButtonScene s;
    auto* box = s.button->get<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->size.z, 0.2f);
    auto* source = s.button->get<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->is_playing());
}

// Pointer paths over the button (which spans x -1..1): what is sent and which sounds play.
TEST(SpriteButton, PointerPaths)
{
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // press at the first point, move through the rest, release
        std::vector<std::string> calls;
        std::vector<std::string> sounds;
    };
    const std::vector<Case> cases = {
        {"tap", {{0.2f, 0.1f}}, {"down", "up"}, kTapSounds},
        {"slide off and release", {{0, 0}, {3, 0}}, {"down"}, {"button_down", "button_up"}},
        {"slide off and back",
         {{0, 0}, {3, 0}, {0.5f, 0.5f}},
         {"down", "up"},
         {"button_down", "button_up", "button_down", "button_pressed"}},
        {"press beside the button", {{1.5f, 0}, {0, 0}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonScene s;
        s.headless->press(c.path[0]);
        s.steps(6);
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            s.headless->move(c.path[i]);
            s.steps(6);
        }
        s.headless->release();
        s.steps(6);
        EXPECT_EQ(s.calls(), c.calls);
        EXPECT_EQ(s.sounds(), c.sounds);
        EXPECT_EQ(s.button->local_scale(), (Vec3{2, 2, 1}));
    }
}

TEST(SpriteButton, GrowsWhileHeldFromItsOwnScale)
{
    ButtonScene s;
    s.headless->press({0, 0});
    s.steps(1);
    EXPECT_FLOAT_EQ(s.button->local_scale().x, 2.0f);  // the first frame shows the base scale
    EXPECT_TRUE(s.calls().empty());                    // ActionDown waits for the growth
    s.steps(6);
    EXPECT_FLOAT_EQ(s.button->local_scale().x, 2.2f);
    EXPECT_FLOAT_EQ(s.button->local_scale().z, 1.1f);
    EXPECT_EQ(s.calls(), std::vector<std::string>{"down"});
}

TEST(SpriteButton, APressShowsOverAPulseAndLeavesThePulsesTimingAlone)
{
    // A twin that pulses beside the button and is never pressed shows what the pulse alone
    // writes in each frame.
    ButtonScene s;
    GameObject& twin = s.engine->world().create_object("twin");
    twin.set_position({5, 0, 0});
    twin.set_local_scale({2, 2, 1});
    for (GameObject* o : {s.button, &twin})
        tween_scale(*o, {.to = {2.4f, 2.4f, 1}, .loop = Loop::PingPong});
    s.steps(20);
    s.headless->press({0, 0});
    s.steps(8);
    for (int i = 0; i < 10; ++i) {  // held: the press rides on the pulse
        EXPECT_NEAR(s.button->local_scale().x, twin.local_scale().x * 1.1f, 1e-4f) << i;
        EXPECT_GT(s.button->local_scale().x, twin.local_scale().x + 0.1f) << i;
        s.steps(1);
    }
    s.headless->release();
    s.steps(6);
    for (int i = 0; i < 60; ++i) {  // let go: the pulse as it would have been without the press
        EXPECT_NEAR(s.button->local_scale().x, twin.local_scale().x, 1e-5f) << i;
        EXPECT_NEAR(s.button->local_scale().z, 1.0f, 1e-5f) << i;
        s.steps(1);
    }
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"down", "up"}));
}

TEST(SpriteButton, TargetScaleOneKeepsTheSizeAndActsAtOnce)
{
    ButtonScene s(1.0f);
    s.headless->press({0, 0});
    s.steps(1);
    EXPECT_EQ(s.calls(), std::vector<std::string>{"down"});
    EXPECT_EQ(s.sounds(), std::vector<std::string>{"button_down"});
    s.headless->release();
    s.steps(1);
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(s.button->local_scale(), (Vec3{2, 2, 1}));
}

TEST(SpriteButton, ItemNumberIsPassedWhenSet)
{
    {
        ButtonScene s(1.1f, 3, "pick");
        s.headless->tap({0, 0});
        s.steps(20);
        EXPECT_EQ(s.calls(), (std::vector<std::string>{"down", "pick 3"}));
    }
    {
        // Item 0 sends no argument: "pick" wants one, so the call is refused with one line.
        ButtonScene s(1.1f, 0, "pick");
        s.headless->tap({0, 0});
        s.steps(20);
        EXPECT_EQ(s.calls(), std::vector<std::string>{"down"});
        EXPECT_EQ(s.engine->log().count(
                      "call \"pick\" on \"target\": Recorder.pick needs an int argument"),
                  1u);
    }
}

TEST(SpriteButton, UnknownOperationLogsOneLine)
{
    ButtonScene s(1.1f, 0, "nosuch");
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_EQ(s.engine->log().count("call \"nosuch\" on \"target\": no component answers it"), 1u);
}

TEST(SpriteButton, SecondTapWithinPressedWaitTimeIsIgnored)
{
    ButtonScene s;
    auto ups = [&] { return std::count(s.target->calls.begin(), s.target->calls.end(), "up"); };
    s.headless->tap({0, 0});
    s.steps(8);  // released and sent by now; the 0.3 s wait runs
    ASSERT_EQ(ups(), 1);
    s.headless->tap({0, 0});
    s.steps(8);
    EXPECT_EQ(ups(), 1);
    EXPECT_TRUE(s.sprite_button->pressing);
    s.steps(20);
    EXPECT_FALSE(s.sprite_button->pressing);
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_EQ(ups(), 2);
}

TEST(SpriteButton, CoveredOnlyByANearerCollider)
{
    // The button's face is at z -0.1 (depth 0.2 about z 0); a cover in front of it by more
    // than 0.01 takes the tap, one level with it or behind it does not.
    struct Case {
        float cover_z;
        bool sent;
    };
    for (Case c : {Case{-1.0f, false}, Case{-0.05f, false}, Case{0.0f, true}, Case{2.0f, true}}) {
        SCOPED_TRACE(c.cover_z);
        ButtonScene s;
        GameObject& cover = s.engine->world().create_object("cover");
        cover.set_position({0, 0, c.cover_z});
        cover.add<BoxCollider>().size = {4, 4, 0.2f};
        s.headless->tap({0, 0});
        s.steps(20);
        EXPECT_EQ(!s.calls().empty(), c.sent);
    }
}

TEST(SpriteButton, ASwitchedOffButtonInFrontCoversNothing)
{
    ButtonScene s;
    GameObject& front = s.engine->world().create_object("front");
    front.set_position({0, 0, -1});
    front.add<BoxCollider>().size = {4, 4, 0.2f};
    SpriteButton& other = front.add<SpriteButton>();
    other.set_enabled(false);
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"down", "up"})) << "the tap passes it";

    other.set_enabled(true);  // switched on, it covers the button behind it again
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_EQ(s.calls().size(), 2u);
}

TEST(SpriteButton, SwitchedOffIgnoresPressesAndSwitchingOnClearsIt)
{
    ButtonScene s;
    s.sprite_button->set_enabled(false);
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_TRUE(s.calls().empty());

    s.sprite_button->pressing = true;  // as if a press had been cut off
    s.sprite_button->set_enabled(true);
    EXPECT_FALSE(s.sprite_button->pressing);
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"down", "up"}));
}

TEST(SpriteButton, SwitchedOffByItsOwnReleaseMessageFinishesThePress)
{
    ButtonScene s(1.1f, 0, "off");
    s.target->button = s.sprite_button;
    s.headless->tap({0, 0});
    s.steps(8);
    ASSERT_EQ(s.calls(), (std::vector<std::string>{"down", "off"}));
    EXPECT_TRUE(s.sprite_button->pressing);  // the pause after the release still runs
    s.steps(20);
    EXPECT_FALSE(s.sprite_button->pressing);
    EXPECT_EQ(s.button->local_scale(), (Vec3{2, 2, 1}));
    s.headless->tap({0, 0});
    s.steps(20);
    EXPECT_EQ(s.calls().size(), 2u);
}

TEST(SpriteButton, TouchFollowsItsOwnFinger)
{
    ButtonScene s;
    s.headless->touch_begin(4, {0, 0});
    s.steps(6);
    s.headless->touch_move(4, {3, 0});  // off: cancels the release
    s.steps(6);
    s.headless->touch_move(4, {0, 0});
    s.steps(6);
    s.headless->touch_end(4);
    s.steps(6);
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(s.sounds(), (std::vector<std::string>{"button_down", "button_up", "button_down",
                                                    "button_pressed"}));
}

}  // namespace
