// The tween runner against tiny worlds built in code, stepped as the engine steps a frame.
#include "platform/tween/tween.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace candy;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Answers the completion calls the tests name, and counts them.
class Listener : public Component {
public:
    static constexpr const char* kTypeName = "Listener";
    static void reflect(Reflect<Listener>& r)
    {
        r.op("done", &Listener::done)
            .op("again", &Listener::again)
            .op("steps", &Listener::steps)
            .op("adopt", &Listener::adopt);
    }
    int done_calls = 0;
    int again_calls = 0;
    std::vector<std::string> seen;  // what the sequence did, in order

    void done() { ++done_calls; }
    // Asks for the same tween again: the finished one must not block it.
    void again()
    {
        ++again_calls;
        if (again_calls < 3) tween_move(*world().find("mover"), again_request(object()));
    }
    // Hangs "candy" under "tray".
    void adopt() { world().find("candy")->set_parent(world().find("tray")); }
    Sequence steps()
    {
        seen.push_back("first");
        co_await wait(0.1f);
        seen.push_back("second");
    }
    static TweenRequest again_request(GameObject& self)
    {
        return {
            .to = {1, 0, 0}, .time = 0.1f, .on_complete = "again", .complete_target = self.ref()};
    }
};

class TweenWorld : public ::testing::Test {
protected:
    TweenWorld()
    {
        world.services().set<Tweens>(&tweens);
        world.set_log_sink([this](std::string_view line) { log.emplace_back(line); });
    }
    // One frame in the engine's order, the tween step after sequences.
    void frame(float dt = kDt)
    {
        world.frame_begin(dt, dt);
        world.frame_posted();
        world.frame_starts();
        world.frame_updates();
        world.frame_sequences();
        tweens.advance(dt);
        world.frame_end();
    }
    void frames(int n, float dt = kDt)
    {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    GameObject& object(const std::string& name, Vec3 at = {}, GameObject* parent = nullptr)
    {
        GameObject& o = world.create_object(name, parent);
        o.set_local_position(at);
        return o;
    }

    World world;
    Tweens tweens{world};
    std::vector<std::string> log;
};

void expect_vec(Vec3 got, Vec3 want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

}  // namespace

// [SECTION] Easing and landing

TEST(Ease, OutExpoValues)
{
    struct Case {
        float t, want;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{0.1f, 0.5f}, Case{0.2f, 0.75f}, Case{0.5f, 0.96875f},
                   Case{1.0f, 1.0f}})
        EXPECT_NEAR(ease_out_expo(c.t), c.want, 1e-6f) << "t = " << c.t;
    // 1 - 2^-10 would stop short; the curve itself reaches its end.
    EXPECT_EQ(ease_out_expo(1.0f), 1.0f);
    EXPECT_EQ(ease_linear(0.25f), 0.25f);
}

TEST_F(TweenWorld, MoveFollowsTheCurveAndLandsExactlyOnItsFrame)
{
    GameObject& sugar = object("sugar", {-1.3f, 2.7f, 0.4f});
    tween_move(sugar, {.to = {1.89f, -0.18f}, .axes = Axes::XY, .time = 0.7f});
    EXPECT_TRUE(tweens.running(sugar, TweenKind::Move));
    // 0.7 s at 1/60 s is 42 frames; on every frame before, the curve of the elapsed time.
    for (int k = 1; k < 42; ++k) {
        frame();
        float e = ease_out_expo(k * kDt / 0.7f);
        expect_vec(sugar.position(), {-1.3f + (1.89f + 1.3f) * e, 2.7f + (-0.18f - 2.7f) * e, 0.4f},
                   1e-4f);
        ASSERT_NE(sugar.position().x, 1.89f) << "landed early, on frame " << k;
    }
    frame();
    EXPECT_EQ(sugar.position(), (Vec3{1.89f, -0.18f, 0.4f}));
    EXPECT_EQ(tweens.count(sugar), 0u);
    EXPECT_EQ(tweens.total(), 0u);
}

TEST_F(TweenWorld, PingPongGoesOutAndBackCarryingTheOvershoot)
{
    GameObject& play = object("Play");
    tween_scale(play, {.to = {1.2f, 1.2f, 1}, .loop = Loop::PingPong});
    // Frames of 0.3 s: each leg end falls inside a frame, whose rest runs on the next leg.
    struct Step {
        float want_x;
        const char* where;
    };
    const float e01 = ease_out_expo(0.1f), e02 = ease_out_expo(0.2f);
    const float e03 = ease_out_expo(0.3f), e06 = ease_out_expo(0.6f), e09 = ease_out_expo(0.9f);
    std::vector<Step> steps = {
        {1.0f + 0.2f * e03, "0.3 s out"},
        {1.0f + 0.2f * e06, "0.6 s out"},
        {1.0f + 0.2f * e09, "0.9 s out"},
        {1.2f - 0.2f * e02, "0.2 s back"},
        {1.2f - 0.2f * ease_out_expo(0.5f), "0.5 s back"},
        {1.2f - 0.2f * ease_out_expo(0.8f), "0.8 s back"},
        {1.0f + 0.2f * e01, "0.1 s out again"},
    };
    for (const Step& s : steps) {
        frame(0.3f);
        EXPECT_NEAR(play.local_scale().x, s.want_x, 1e-5f) << s.where;
        EXPECT_EQ(play.local_scale().z, 1.0f) << s.where;
    }
    // A whole leg lands on its end exactly, and the pulse never ends.
    GameObject& star = object("star");
    tween_scale(star, {.to = {2, 2, 2}, .loop = Loop::PingPong, .ease = ease_linear});
    frames(4, 0.25f);
    EXPECT_EQ(star.local_scale(), (Vec3{2, 2, 2}));
    frames(4, 0.25f);
    EXPECT_EQ(star.local_scale(), (Vec3{1, 1, 1}));
    frames(600);
    EXPECT_TRUE(tweens.running(star, TweenKind::Scale));
    EXPECT_TRUE(tweens.running(play, TweenKind::Scale));
}

// [SECTION] The conflict rule

TEST_F(TweenWorld, IdenticalRequestIsDroppedEveryFrameAndTheRunningOneGoesOn)
{
    GameObject& home = object("home", {0, 0, 0});
    GameObject& twin = object("twin", {0, 0, 0});
    TweenRequest move{.to = {2, 1}, .axes = Axes::XY};
    tween_move(home, move);
    tween_move(twin, move);
    for (int k = 0; k < 59; ++k) {
        frame();
        tween_move(home, move);  // a per-frame step asking for the same move again
        ASSERT_EQ(tweens.count(home), 1u);
    }
    EXPECT_EQ(home.position(), twin.position()) << "the running move must not restart";
    frame();
    EXPECT_EQ(home.position(), (Vec3{2, 1, 0}));
    EXPECT_EQ(tweens.count(home), 0u);
}

TEST_F(TweenWorld, DifferentRequestReplacesTheRunningOneFromWhereItStands)
{
    GameObject& lid = object("panlid", {0, 0, 0});
    GameObject& milk = object("milk");
    tween_move(lid, {.to = {4, 0}, .axes = Axes::XY});
    tween_scale(lid, {.to = {2, 2, 2}});  // another kind runs beside it
    frames(6);
    Vec3 mid = lid.position();
    ASSERT_GT(mid.x, 0.5f);
    // Any argument makes a request different; here only the time.
    tween_move(lid, {.to = {4, 0}, .axes = Axes::XY, .time = 0.5f});
    EXPECT_EQ(tweens.count(lid), 2u);
    frame();
    float e = ease_out_expo(kDt / 0.5f);
    EXPECT_NEAR(lid.position().x, mid.x + (4 - mid.x) * e, 1e-4f);
    frames(29);
    EXPECT_EQ(lid.position(), (Vec3{4, 0, 0}));
    EXPECT_TRUE(tweens.running(lid, TweenKind::Scale));
    EXPECT_FALSE(tweens.running(milk, TweenKind::Scale));
}

TEST_F(TweenWorld, ScaleToOneEndsAPulse)
{
    GameObject& of = object("of");
    tween_scale(of, {.to = {1.2f, 1.2f, 1}, .loop = Loop::PingPong});
    frames(75);  // a little into the leg back
    ASSERT_NE(of.local_scale().x, 1.0f);
    tween_scale(of, {.to = {1, 1, 1}});
    EXPECT_EQ(tweens.count(of), 1u);
    frames(60);
    EXPECT_EQ(of.local_scale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(tweens.running(of, TweenKind::Scale));
    frames(120);
    EXPECT_EQ(of.local_scale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenWorld, ScaleFactorRidesOnWhateverScaleTweenRunsAndStaysOutOfItsValues)
{
    // Held at 1.5 over its own (2, 2, 1), as a pressed button stands when a tween comes.
    GameObject& of = object("of");
    of.set_local_scale({3, 3, 1.5f});
    tweens.set_scale_factor(of, 1.5f);
    tween_scale(of, {.to = {4, 4, 1}, .time = 1.0f, .ease = ease_linear});
    frame();
    expect_vec(of.local_scale(), Vec3{2 + 2.0f / 60, 2 + 2.0f / 60, 1} * 1.5f);
    frames(59);
    expect_vec(of.local_scale(), {6, 6, 1.5f});
    tweens.set_scale_factor(of, 1.0f);
    tween_scale(of, {.to = {2, 2, 1}, .time = 1.0f, .ease = ease_linear});
    frame();
    expect_vec(of.local_scale(), {6 - 4.0f / 60, 6 - 4.0f / 60, 1.5f - 0.5f / 60});
    frames(59);
    expect_vec(of.local_scale(), {2, 2, 1});
}

TEST_F(TweenWorld, DelayedRequestIsJudgedAndReadsItsStartWhenTheDelayIsOver)
{
    GameObject& spoon = object("spoon", {0, 0, 0});
    tween_move(spoon, {.to = {1, 0}, .axes = Axes::X, .time = 2});
    tween_move(spoon, {.to = {8, 0}, .axes = Axes::X, .delay = 0.4f});
    frames(23);  // 0.383 s: still waiting, the first move goes on
    EXPECT_EQ(tweens.count(spoon), 2u);
    EXPECT_TRUE(tweens.running(spoon, TweenKind::Move));
    frame();  // 0.4 s: the delayed move replaces the first and starts where the spoon stands
    EXPECT_EQ(tweens.count(spoon), 1u);
    EXPECT_NEAR(spoon.position().x, ease_out_expo(0.4f / 2), 1e-4f);
    frames(60);
    EXPECT_EQ(spoon.position().x, 8.0f);
    EXPECT_EQ(tweens.count(spoon), 0u);

    // Two identical delayed requests a few frames apart: the later one meets the earlier one
    // running when its own delay is over, and is dropped then.
    GameObject& knob = object("knob");
    TweenRequest turn{
        .to = {0, 0, 90}, .delay = 0.5f, .on_complete = "done", .complete_target = knob.ref()};
    Listener& listener = knob.add<Listener>();
    tween_rotate(knob, turn);
    frames(10);
    tween_rotate(knob, turn);
    EXPECT_EQ(tweens.count(knob), 2u);
    frames(30);
    EXPECT_EQ(tweens.count(knob), 1u);
    frames(60);
    EXPECT_EQ(knob.local_rotation().z, 90.0f);
    EXPECT_EQ(listener.done_calls, 1);
}

TEST_F(TweenWorld, DelayedStartTakesTheStartValuesOfThatMoment)
{
    GameObject& sugar = object("sugar", {0, 0, 0});
    tween_move(sugar, {.to = {2, 0}, .axes = Axes::X, .delay = 0.5f, .ease = ease_linear});
    frames(10);
    sugar.set_position({1, 3, 0});  // a drag while the move waits
    frames(20);                     // 0.5 s: it starts from x 1 and keeps y 3
    frames(30);
    EXPECT_NEAR(sugar.position().x, 1.5f, 1e-4f);
    EXPECT_EQ(sugar.position().y, 3.0f);
}

// [SECTION] Coordinates

TEST_F(TweenWorld, MovesKeepTheCoordinatesTheyDoNotSet)
{
    GameObject& pan = object("pan", {1, 2, 0});
    pan.set_local_scale({2, 2, 1});
    struct Case {
        const char* name;
        TweenRequest request;
        Vec3 want_local;
    };
    // The child starts at local (0.5, 0.25, 0.3): world (2, 2.5, 0.3).
    std::vector<Case> cases = {
        {"world x", {.to = {3, 9, 9}, .axes = Axes::X}, {1, 0.25f, 0.3f}},
        {"world xy", {.to = {3, 4, 9}, .axes = Axes::XY}, {1, 1, 0.3f}},
        {"world xyz", {.to = {3, 4, 5}}, {1, 1, 5}},
        {"local x", {.to = {-0.77f, 9, 9}, .axes = Axes::X, .local = true}, {-0.77f, 0.25f, 0.3f}},
        {"local xy",
         {.to = {-0.77f, 0.13f}, .axes = Axes::XY, .local = true},
         {-0.77f, 0.13f, 0.3f}},
    };
    for (const Case& c : cases) {
        GameObject& lid = object(std::string("panlid ") + c.name, {0.5f, 0.25f, 0.3f}, &pan);
        tween_move(lid, c.request);
        frames(30);
        // Half-way, the coordinates the move does not set have not moved at all.
        if (c.request.axes != Axes::XYZ) {
            EXPECT_EQ(lid.local_position().z, 0.3f) << c.name;
        }
        if (c.request.axes == Axes::X) {
            EXPECT_EQ(lid.local_position().y, 0.25f) << c.name;
        }
        frames(30);
        expect_vec(lid.local_position(), c.want_local);
        EXPECT_EQ(tweens.count(lid), 0u) << c.name;
    }
}

// A move in world coordinates heads for its world target whoever the object's parent is by
// then: one that was a root when it started and is hung under another on the way (here by a
// completion call in the very walk that moves it next), or one taken off its parent.
TEST_F(TweenWorld, WorldMovesLandOnTheirTargetThoughTheParentChangesOnTheWay)
{
    GameObject& tray = object("tray", {1, 1, 0});
    tray.set_local_scale({2, 2, 1});
    GameObject& timer = object("timer");
    auto& listener = timer.add<Listener>();
    GameObject& candy = object("candy", {0, 0, 0});
    GameObject& stick = object("stick", {0.5f, 0.5f, 0}, &tray);
    tween_move(timer, {.to = {1, 0, 0},
                       .time = 10 * kDt,
                       .on_complete = "adopt",
                       .complete_target = listener.object().ref()});
    tween_move(candy, {.to = {2, 0}, .axes = Axes::XY, .time = 0.5f});
    tween_move(stick, {.to = {-2, 0}, .axes = Axes::XY, .time = 0.5f});
    frames(10);
    ASSERT_EQ(candy.parent(), &tray);
    stick.set_parent(nullptr);
    // On its curve in the world from the frame it was hung under the tray.
    EXPECT_GT(candy.position().x, 1.0f);
    EXPECT_LT(candy.position().x, 2.0f);
    EXPECT_NEAR(candy.position().y, 0.0f, 1e-5f);
    frames(10);
    EXPECT_LT(stick.position().x, 0.0f);
    frames(10);
    expect_vec(candy.position(), {2, 0, 0});
    expect_vec(candy.local_position(), {0.5f, -0.5f, 0});
    expect_vec(stick.position(), {-2, 0, 0});
    EXPECT_EQ(tweens.total(), 0u);
}

TEST_F(TweenWorld, RotateTurnsToAWorldAngleKeepingXAndY)
{
    GameObject& tray = object("tray");
    tray.set_local_rotation({0, 0, 30});
    GameObject& milk = object("milk", {}, &tray);
    milk.set_local_rotation({10, 5, 0});
    tween_rotate(milk, {.to = {0, 0, -20}});
    frames(60);
    EXPECT_NEAR(milk.world_rotation_z(), -20.0f, 1e-5f);
    expect_vec(milk.local_rotation(), {10, 5, -50});
}

// [SECTION] Completion and endings

TEST_F(TweenWorld, CompletionIsSentOnceAndStartsASequenceOperation)
{
    GameObject& controller = object("Candyobject");
    Listener& listener = controller.add<Listener>();
    GameObject& milk = object("milk");
    tween_move(milk, {.to = {-2.54f, 0.85f},
                      .axes = Axes::XY,
                      .on_complete = "done",
                      .complete_target = controller.ref()});
    tween_scale(milk, {.to = {2, 2, 2},
                       .time = 0.5f,
                       .on_complete = "steps",
                       .complete_target = controller.ref()});
    frames(29);
    EXPECT_TRUE(listener.seen.empty());
    frame();  // the scale ends: the sequence runs to its first wait at once
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"first"}));
    frames(30);
    EXPECT_EQ(listener.done_calls, 1);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"first", "second"}));
    frames(120);
    EXPECT_EQ(listener.done_calls, 1);
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(TweenWorld, CompletionMayAskForTheSameTweenAgain)
{
    GameObject& mover = object("mover");
    GameObject& controller = object("controller");
    Listener& listener = controller.add<Listener>();
    tween_move(mover, Listener::again_request(controller));
    frames(6);
    EXPECT_EQ(listener.again_calls, 1);
    EXPECT_EQ(tweens.count(mover), 1u) << "the repeated request must run, not be dropped";
    frames(30);
    EXPECT_EQ(listener.again_calls, 3);
    EXPECT_EQ(tweens.total(), 0u);
}

TEST_F(TweenWorld, GoneObjectsEndQuietly)
{
    GameObject& controller = object("controller");
    Listener& listener = controller.add<Listener>();
    GameObject& sugar = object("sugar");
    GameObject& water = object("water");
    GameObject& other = object("other");
    GameObject& helper = object("helper");
    helper.add<Listener>();
    tween_move(sugar,
               {.to = {1, 1, 1}, .on_complete = "done", .complete_target = controller.ref()});
    tween_scale(sugar, {.to = {2, 2, 2}, .loop = Loop::PingPong});
    tween_move(water, {.to = {1, 1, 1}, .delay = 0.2f});
    tween_move(other, {.to = {1, 1, 1}, .on_complete = "done", .complete_target = helper.ref()});
    frames(10);
    world.destroy(sugar);
    world.destroy(water);
    world.destroy(helper);
    frames(80);
    EXPECT_EQ(listener.done_calls, 0);
    EXPECT_EQ(tweens.total(), 0u);
    EXPECT_EQ(other.position(), (Vec3{1, 1, 1}));
    EXPECT_TRUE(log.empty()) << log.front();
    // A new object in the freed slot starts with no tweens of the old one.
    GameObject& fresh = object("fresh");
    EXPECT_EQ(tweens.count(fresh), 0u);
}

TEST_F(TweenWorld, AnObjectInTheSlotOfOneThatWentIsNotMovedByItsTweens)
{
    // Its object goes (with its scene, say) and another takes the slot before the tweens'
    // next step: the old tweens end and the new object stays where it was put.
    GameObject& pulse = object("pulse");
    tween_scale(pulse, {.to = {2, 2, 1}, .loop = Loop::PingPong});
    tween_move(pulse, {.to = {3, 3, 0}, .local = true});
    frames(5);
    const ObjectId id = pulse.id();
    world.destroy(pulse);
    world.frame_end();
    GameObject& fresh = object("fresh", {0.5f, 0, 0});
    ASSERT_EQ(fresh.id().index, id.index);
    frames(5);
    EXPECT_EQ(fresh.local_scale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(fresh.local_position(), (Vec3{0.5f, 0, 0}));
    EXPECT_EQ(tweens.total(), 0u);
}

TEST_F(TweenWorld, CompletionNobodyAnswersIsOneLogLine)
{
    GameObject& controller = object("controller");
    GameObject& sugar = object("sugar");
    tween_move(sugar, {.to = {1, 0},
                       .axes = Axes::XY,
                       .on_complete = "drag_spoon",
                       .complete_target = controller.ref()});
    frames(60);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("drag_spoon"), std::string::npos) << log[0];
    frames(60);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TweenWorld, DescribeShowsWhatRunsAndWaits)
{
    GameObject& of = object("of");
    tween_scale(of, {.to = {1.2f, 1.2f, 1}, .loop = Loop::PingPong});
    tween_move(of, {.to = {8, 0}, .axes = Axes::X, .delay = 0.4f});
    frame();
    nlohmann::json d = tweens.describe(of);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["kind"], "scale");
    EXPECT_EQ(d[0]["state"], "running");
    EXPECT_EQ(d[0]["loop"], "ping_pong");
    EXPECT_EQ(d[1]["kind"], "move");
    EXPECT_EQ(d[1]["state"], "delayed");
    EXPECT_EQ(d[1]["axes"], "x");
    EXPECT_TRUE(tweens.describe(object("still")).empty());
}
