/*
 * Drives a World by hand, one frame at a time, and checks what its objects, components, scenes,
 * delayed calls and sequences do and in which order. The test components append their calls to one
 * global list. The fixture empties that list, gives the world a component registry and a temporary
 * asset folder, and collects its log lines. A test then writes scene files or builds objects in
 * code, runs frames, and compares the recorded calls, the log and the objects' state. Most
 * requests take full effect only within a later step of the frame, so the place of each frame()
 * call between the checks matters.
 */
#include "platform/runtime/world.hpp"

#include "platform/runtime/asset_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

using namespace candy;

namespace {

// Every call a probe gets, in order, as "name.call".
std::vector<std::string> g_calls;

// Records its hooks under its label as the label stands at that moment: a hook that runs before
// the label is set is recorded with nothing in front of the dot.
class Probe : public Component {
public:
    // Scene files pick the component by this text in "type", and log lines about its calls start
    // with it.
    static constexpr const char* kTypeName = "Probe";
    // Fields listed here can be set from a scene file; ops can be called by name through send and
    // invoke. The two counters are left out, so only the calls themselves change them.
    static void reflect(Reflect<Probe>& r)
    {
        r.field("label", &Probe::label)
            .field("other", &Probe::other)
            .op("ping", &Probe::ping)
            .op("take", &Probe::take)
            .op("steps", &Probe::steps)
            .op("needs_missing", &Probe::needs_missing);
    }
    std::string label;
    // A scene file gives this as a name or a path such as "canvas/clock"; a name that matches no
    // object makes the load fail.
    ObjectRef other;
    // Starts at a value no test passes, so a call that never arrived can be told from one that
    // did.
    int taken = -1;
    int pings = 0;

    void on_create() override { g_calls.push_back(label + ".create"); }
    void on_start() override { g_calls.push_back(label + ".start"); }
    void on_update() override { g_calls.push_back(label + ".update"); }
    void on_destroy() override { g_calls.push_back(label + ".destroy"); }
    void ping()
    {
        ++pings;
        g_calls.push_back(label + ".ping");
    }
    void take(int n) { taken = n; }
    // Runs up to the first wait as soon as it is started, so step1 is recorded before any frame.
    // The first wait counts game time and the second real time, which lets a test hold either one
    // still. It reads label after each wait, so it must not be resumed once its component is gone.
    Sequence steps()
    {
        g_calls.push_back(label + ".step1");
        co_await wait(0.5f);
        g_calls.push_back(label + ".step2");
        co_await wait_real(0.5f);
        g_calls.push_back(label + ".step3");
    }
    // With no object called "nowhere", find does not return: the call ends there and ".after"
    // stays unrecorded. That is how a test sees that the rest of the method was skipped.
    void needs_missing()
    {
        g_calls.push_back(label + ".before");
        (void)find("nowhere");
        g_calls.push_back(label + ".after");
    }
};

class Loader : public Component {
public:
    static constexpr const char* kTypeName = "Loader";
    std::string next;
    static void reflect(Reflect<Loader>& r) { r.field("next", &Loader::next); }
    void on_update() override
    {
        // Only asks for the switch. The scene stays until the frame's other calls are done, so
        // this component is still there to record its update on the next line.
        if (!next.empty()) world().load_scene(next);
        g_calls.push_back("loader.update");
    }
};

int count(const std::string& call)
{
    return static_cast<int>(std::count(g_calls.begin(), g_calls.end(), call));
}

// Gives the first match only. A call that was never recorded gives -1, so "x before y" fails when
// y is missing, since no index is below -1.
std::ptrdiff_t index_of(const std::string& call)
{
    auto it = std::find(g_calls.begin(), g_calls.end(), call);
    return it == g_calls.end() ? -1 : it - g_calls.begin();
}

struct RuntimeTest : ::testing::Test {
    World world;
    ComponentRegistry registry;
    std::vector<std::string> log;
    // The random number keeps test processes running side by side out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("candy-rt-" + std::to_string(std::random_device{}()));
    // Built from folder, so it has to be declared after it: members are initialised in the order
    // of declaration.
    FolderAssets assets{folder};

    RuntimeTest()
    {
        // The list is global and outlives each fixture; without this a test would also see the
        // calls of the one before it.
        g_calls.clear();
        // Needed for the types that scene files name. Types that a test only adds in code are not
        // registered.
        registry.add<Probe>();
        registry.add<Loader>();
        world.set_registry(&registry);
        world.set_log_sink([this](std::string_view l) { log.emplace_back(l); });
        // Opening a file for writing does not create its folder, so this must exist before the
        // first write_scene.
        std::filesystem::create_directories(folder / "scenes");
        world.set_assets(&assets);
    }
    ~RuntimeTest() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary, closed at the end of the statement, so the whole text is in the
    // file before a load reads it. Writing the same name again replaces the old text.
    void write_scene(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / "scenes" / (name + ".json")) << text;
    }
    // The steps of one frame in the order the tests rely on: posted work, then starts, then
    // updates, then sequences, then the end. dt moves game time and real_dt real time, apart from
    // each other, so a test can stop one while the other runs.
    void frame(float dt = 0.1f, float real_dt = 0.1f)
    {
        world.frame_begin(dt, real_dt);
        world.frame_posted();
        world.frame_starts();
        world.frame_updates();
        world.frame_sequences();
        world.frame_end();
    }
    // The label is set after add, and creation happens inside add, so a probe made here records
    // ".create" without a name. Its later calls carry the label.
    Probe& probe(const std::string& label, GameObject* parent = nullptr)
    {
        auto& o = world.create_object(label, parent);
        auto& p = o.add<Probe>();
        p.label = label;
        return p;
    }
};

TEST_F(RuntimeTest, CreationThenStartThenUpdateAndLateActivation)
{
    write_scene("one", R"({"objects": [
        {"name": "a", "components": [{"type": "Probe", "label": "a"}]},
        {"name": "b", "active": false, "components": [{"type": "Probe", "label": "b"}]}]})");
    world.load_scene_now("one");
    // Nothing from b: an inactive object's components do not even get their creation call on
    // loading.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create"}));
    frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "a.start", "a.update"}));

    g_calls.clear();
    world.find_any("b")->set_active(true);  // creation at once, start with the next frame
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.create"}));
    frame();
    EXPECT_LT(index_of("b.start"), index_of("b.update"));
    EXPECT_EQ(count("b.start"), 1);
    frame();
    EXPECT_EQ(count("b.start"), 1);
    // Two updates but still one start: a start is given once, not with each frame.
    EXPECT_EQ(count("b.update"), 2);
}

// A type that only holds data is passed by in the update step; one whose own type or base
// updates is called, the base's update included.
class Still : public Component {
public:
    static constexpr const char* kTypeName = "Still";
};
// Has no update of its own, so it is updated only if the check for one also sees what it inherits
// from Probe.
class Heir : public Probe {
public:
    static constexpr const char* kTypeName = "Heir";
};

TEST_F(RuntimeTest, OnlyTypesWithAnUpdateOfTheirOwnOrABasesAreUpdated)
{
    EXPECT_FALSE(type_info<Still>().updates);
    EXPECT_TRUE(type_info<Probe>().updates);
    EXPECT_TRUE(type_info<Heir>().updates);
    auto& o = world.create_object("o");
    o.add<Still>();
    o.add<Heir>().label = "heir";
    frame();
    // Still sits on the same object, so passing over a type without an update concerns that
    // component alone, not its neighbours.
    EXPECT_EQ(count("heir.update"), 1);
}

TEST_F(RuntimeTest, FindSkipsInactiveButChildrenByIndexDoNot)
{
    auto& parent = world.create_object("panel");
    auto& hidden = world.create_object("bar", &parent);
    world.create_object("other", &parent);
    // "bar" itself stays active; find skips it because its parent is not.
    parent.set_active(false);
    EXPECT_EQ(world.find("bar"), nullptr);
    EXPECT_EQ(&parent.child(0), &hidden);
    EXPECT_EQ(parent.child(1).name(), "other");
    // The parent has two children, at 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(parent.child(2), SceneError);
    parent.set_active(true);
    EXPECT_EQ(world.find("bar"), &hidden);
}

// By the time d is made, the slot of a has been given up and may serve again. A search in slot
// order could then find d ahead of b and c, so the order has to be kept apart from the slots.
TEST_F(RuntimeTest, FindTakesTheFirstActiveOfANameInCreationOrderAsTheyComeAndGo)
{
    GameObject& a = world.create_object("jar");
    GameObject& b = world.create_object("jar");
    GameObject& c = world.create_object("jar");
    EXPECT_EQ(world.find("jar"), &a);
    a.set_active(false);
    EXPECT_EQ(world.find("jar"), &b);
    // Activity does not count here, so the oldest object of the name is found even while switched
    // off.
    EXPECT_EQ(world.find_any("jar"), &a);
    a.set_active(true);
    EXPECT_EQ(world.find("jar"), &a);
    world.destroy(a);
    frame();
    EXPECT_EQ(world.find("jar"), &b);
    GameObject& d = world.create_object("jar");  // after c, whatever slot it takes
    world.destroy(b);
    frame();
    EXPECT_EQ(world.find("jar"), &c);
    world.destroy(c);
    frame();
    EXPECT_EQ(world.find("jar"), &d);
    world.destroy(d);
    frame();
    EXPECT_EQ(world.find("jar"), nullptr);
    EXPECT_EQ(world.find_any("jar"), nullptr);
}

// Scale comes first, then rotation, then the parent's position: (1, 0) doubled is (2, 0), turned
// by 90 degrees (0, 2), moved by (1, 2) gives (1, 4). Setting (-1, 2) goes backwards: less (1, 2)
// is (-2, 0), turned back (0, 2), halved (0, 1). The comparisons allow a small error because the
// rotation is not exact in floats.
TEST_F(RuntimeTest, WorldPositionThroughRotatedScaledParent)
{
    auto& parent = world.create_object("p");
    parent.set_local_position({1, 2, 0});
    parent.set_local_rotation({0, 0, 90});
    parent.set_local_scale({2, 2, 1});
    auto& child = world.create_object("c", &parent);
    child.set_local_position({1, 0, 0});
    Vec3 p = child.position();
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 4, 1e-5);
    child.set_position({-1, 2, 3});
    EXPECT_NEAR(child.local_position().x, 0, 1e-5);
    EXPECT_NEAR(child.local_position().y, 1, 1e-5);
    EXPECT_NEAR(child.position().z, 3, 1e-5);
}

// The loader comes first in the scene, so a switch made on the spot would destroy "late" before
// its update. The order of the three recorded calls shows that it waits.
TEST_F(RuntimeTest, SceneSwitchHappensAfterTheFramesOtherCalls)
{
    write_scene("one", R"({"objects": [
        {"name": "loader", "components": [{"type": "Loader", "next": "two"}]},
        {"name": "late", "components": [{"type": "Probe", "label": "late"}]}]})");
    write_scene("two",
                R"({"objects": [{"name": "n", "components": [{"type": "Probe", "label": "n"}]}]})");
    world.load_scene_now("one");
    frame();
    // The loader asked first; the later component still had its update in that frame.
    EXPECT_LT(index_of("loader.update"), index_of("late.update"));
    EXPECT_LT(index_of("late.update"), index_of("late.destroy"));
    EXPECT_EQ(world.scene_name(), "two");
    EXPECT_EQ(world.find("late"), nullptr);
    EXPECT_EQ(count("n.start"), 0);  // its scene start comes with the next frame
    frame();
    EXPECT_EQ(count("n.start"), 1);
}

// The object to keep is named through its child, yet the root and all below it must survive. The
// second switch shows that the mark outlasts the first.
TEST_F(RuntimeTest, PersistentObjectSurvivesTwoSwitches)
{
    write_scene("one", R"({"objects": [{"name": "music", "children": [{"name": "inner"}],
        "components": [{"type": "Probe", "label": "music"}]}]})");
    write_scene("two", R"({"objects": [{"name": "x"}]})");
    write_scene("three", R"({"objects": [{"name": "y"}]})");
    world.load_scene_now("one");
    frame();
    world.keep_across_loads(*world.find("inner"));  // marks its root
    world.load_scene("two");
    frame();
    world.load_scene("three");
    frame();
    ASSERT_NE(world.find("music"), nullptr);
    EXPECT_NE(world.find("inner"), nullptr);
    // Neither later scene contains "music", and a single creation and start with no destruction
    // show the same object carried over rather than a new one.
    EXPECT_EQ(count("music.destroy"), 0);
    EXPECT_EQ(count("music.start"), 1);
    EXPECT_EQ(count("music.create"), 1);
}

TEST_F(RuntimeTest, RemovedComponentGetsTheRestOfTheFrameOnly)
{
    auto& a = probe("a");
    auto& b = probe("b");
    frame();
    g_calls.clear();
    // Removed during the frame (before its update): it still gets this frame's update.
    world.frame_begin(0.1f, 0.1f);
    // The steps are called one by one to place the removal between starts and updates, which
    // frame() leaves no room for.
    world.frame_starts();
    b.object().remove(b);
    // Lookups stop finding the component at once, although its last update and its destruction are
    // still to come.
    EXPECT_EQ(b.object().get<Probe>(), nullptr);
    world.frame_updates();
    world.frame_sequences();
    world.frame_end();
    EXPECT_EQ(count("b.update"), 1);
    EXPECT_EQ(count("b.destroy"), 1);
    frame();
    EXPECT_EQ(count("b.update"), 1);
    // The list was cleared after the first frame, so this counts the frame run by hand and the one
    // after it.
    EXPECT_EQ(count("a.update"), 2);
    (void)a;
}

TEST_F(RuntimeTest, DelayedCallsBothRunAndDieWithTheirComponent)
{
    auto& p = probe("p");
    p.world().invoke(p, "ping", 0.25f);
    // The same call asked for twice is kept twice; the second does not replace the first. At 0.1
    // and 0.2 neither is due, at 0.3 both are.
    p.world().invoke(p, "ping", 0.25f);
    frame();
    frame();
    EXPECT_EQ(p.pings, 0);
    frame();  // t = 0.3
    EXPECT_EQ(p.pings, 2);

    auto& q = probe("q");
    q.world().invoke(q, "ping", 0.2f);
    q.world().start_sequence(q, q.steps());
    EXPECT_EQ(count("q.step1"), 1);
    // Six frames make 0.6 seconds, past both the 0.2 of the delayed call and the 0.5 of the
    // sequence's first wait, so either would have shown if it had outlived its component.
    world.destroy(q.object());
    frame();
    frame();
    frame();
    frame();
    frame();
    frame();
    EXPECT_EQ(count("q.step2"), 0);
    EXPECT_EQ(count("q.ping"), 0);
}

TEST_F(RuntimeTest, SequencesWaitGameTimeAndRealTimeApart)
{
    auto& p = probe("p");
    world.start_sequence(p, p.steps());
    EXPECT_EQ(count("p.step1"), 1);
    // Game time crawls, real time runs: the game-time wait holds.
    for (int i = 0; i < 5; ++i) frame(0.01f, 0.2f);
    EXPECT_EQ(count("p.step2"), 0);
    for (int i = 0; i < 5; ++i) frame(0.1f, 0.0f);  // t = 0.55
    EXPECT_EQ(count("p.step2"), 1);
    // Now the real-time wait: game time runs, real time stands still.
    for (int i = 0; i < 10; ++i) frame(0.2f, 0.0f);
    // The first loop already ran 1.0 second of real time, which does not count: a wait is measured
    // from the moment the sequence reaches it.
    EXPECT_EQ(count("p.step3"), 0);
    // 3 times 0.2 is 0.6 seconds of real time, enough for the wait of 0.5 with game time standing
    // still.
    for (int i = 0; i < 3; ++i) frame(0.0f, 0.2f);
    EXPECT_EQ(count("p.step3"), 1);
    EXPECT_EQ(world.running_sequences(p), 0u);
}

TEST_F(RuntimeTest, CallsByNameWithAndWithoutArgument)
{
    auto& p = probe("p");
    p.object().send("ping");
    p.object().send("take", 3);
    EXPECT_EQ(p.pings, 1);
    EXPECT_EQ(p.taken, 3);
    EXPECT_TRUE(log.empty());

    // A call whose argument does not fit is logged and not made, so the counters checked below
    // keep their values.
    p.object().send("take");     // needs an int
    p.object().send("ping", 2);  // takes none
    p.object().send("nobody");
    // An assertion that stops the test, because the lines after it index into the log.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("needs an int"), std::string::npos) << log[0];
    EXPECT_NE(log[2].find("no component answers"), std::string::npos) << log[2];
    EXPECT_EQ(p.pings, 1);
    EXPECT_EQ(p.taken, 3);

    p.object().send("steps");  // a sequence is started by the call
    EXPECT_EQ(count("p.step1"), 1);
    EXPECT_EQ(world.running_sequences(p), 1u);
}

TEST_F(RuntimeTest, MissingObjectEndsTheCallWithOneLineAndTheGameGoesOn)
{
    auto& p = probe("p");
    // The failure ends inside send, which turns it into a log line; it does not reach the test as
    // an exception.
    p.object().send("needs_missing");
    EXPECT_EQ(count("p.before"), 1);
    EXPECT_EQ(count("p.after"), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("\"nowhere\" not found"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("Probe.needs_missing"), std::string::npos) << log[0];
    frame();
    EXPECT_EQ(count("p.update"), 1);

    // The same fault met again and again (a per-frame step that needs the missing object) is
    // reported once while the scene lasts; another one gets its line, and so does the same one
    // in the next scene.
    for (int i = 0; i < 30; ++i) p.object().send("needs_missing");
    EXPECT_EQ(log.size(), 1u);
    // Same type, same method and same missing name, but on another object: that counts as another
    // fault.
    probe("q").object().send("needs_missing");
    EXPECT_EQ(log.size(), 2u);
    write_scene("again",
                R"({"objects": [{"name": "p", "components": [{"type": "Probe", "label": "p"}]}]})");
    world.load_scene("again");
    frame();
    world.find("p")->send("needs_missing");
    EXPECT_EQ(log.size(), 3u);
}

// The position given is the copy's place in the world, while the scale comes from the source. The
// label must be copied before the copy's creation call, or that call would be recorded without it.
TEST_F(RuntimeTest, InstantiateCopiesComponentsToAWorldPosition)
{
    auto& p = probe("mask");
    p.object().set_local_scale({2, 2, 1});
    GameObject& copy = world.instantiate(p.object(), {1, -1, 0});
    EXPECT_EQ(copy.position(), (Vec3{1, -1, 0}));
    EXPECT_EQ(copy.local_scale(), (Vec3{2, 2, 1}));
    ASSERT_NE(copy.get<Probe>(), nullptr);
    EXPECT_EQ(copy.get<Probe>()->label, "mask");
    EXPECT_EQ(count("mask.create"), 1);  // the copy's creation (the original had no label yet)
}

TEST_F(RuntimeTest, ReferencesReadNullOnceTheObjectIsGone)
{
    auto& o = world.create_object("x");
    ObjectRef r = o.ref();
    EXPECT_EQ(r.get(), &o);
    world.destroy(o);
    frame();
    EXPECT_EQ(r.get(), nullptr);
    auto& again = world.create_object("y");  // may reuse the slot: the generation moved on
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(world.find("y"), &again);
}

TEST_F(RuntimeTest, ComponentReferencesReadNullOnceRemovedThoughTheSlotServesAgain)
{
    auto& p = probe("p");
    // A live neighbour, there to show that the removal leaves other references alone.
    auto& kept = probe("kept");
    ComponentRef r(&p);
    EXPECT_EQ(r.get(), &p);
    EXPECT_EQ(r.as<Probe>(), &p);
    const ComponentId id = p.id();
    world.invoke(p, "ping", 0.5f);
    p.object().remove(p);
    EXPECT_EQ(r.get(), nullptr);  // removal asked for: gone for whoever kept it, at once
    frame();
    EXPECT_EQ(world.component(id), nullptr);
    // The next component made takes the slot; the old id and reference still find nothing, and
    // its delayed call went with it.
    Probe& next = world.find("p")->add<Probe>();
    next.label = "next";
    // Everything after this is about a slot in use again, so the test stops if the new component
    // got a different one.
    ASSERT_EQ(next.id().index, id.index);
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(world.component(id), nullptr);
    EXPECT_EQ(ComponentRef(&next).get(), &next);
    EXPECT_EQ(ComponentRef(&kept).get(), &kept);
    // Enough time for the 0.5 second call asked for before the removal. Had it been matched by
    // slot alone, it would now reach the new component as "next.ping".
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(count("p.ping"), 0);
    EXPECT_EQ(count("next.ping"), 0);
    // The new component gets its own start, although the slot's former owner may have had its own
    // already.
    EXPECT_EQ(count("next.start"), 1);
}

TEST_F(RuntimeTest, TransformsStayWithTheirObjectsAsTheWorldGrowsAndSlotsComeBack)
{
    // Past a few hundred objects the store has grown more than once: nothing moved.
    std::vector<GameObject*> made;
    for (int i = 0; i < 600; ++i) {
        made.push_back(&world.create_object("o" + std::to_string(i)));
        // Each object gets values made from its number, so a transform that ended up with the
        // wrong object shows. The pointers are kept while the world grows, which relies on objects
        // not moving.
        made.back()->set_local_position({static_cast<float>(i), 1, 0});
        made.back()->set_local_scale({1, static_cast<float>(i), 1});
    }
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(made[i]->local_position(), (Vec3{static_cast<float>(i), 1, 0})) << i;
        EXPECT_EQ(made[i]->local_scale(), (Vec3{1, static_cast<float>(i), 1})) << i;
    }
    // Destroyed: its transform is no longer offered, at once; its slot's next object starts
    // from a fresh transform.
    GameObject& old = *made[300];
    const ObjectId id = old.id();
    // Together with the position and scale set above, this leaves no part of the old transform at
    // its default, so anything left over would show in the slot's next object.
    old.set_local_rotation({0, 0, 45});
    ASSERT_NE(world.live_transform(id), nullptr);
    world.destroy(old);
    EXPECT_EQ(world.live_transform(id), nullptr);
    frame();
    GameObject& next = world.create_object("next");
    ASSERT_EQ(next.id().index, id.index);
    EXPECT_EQ(world.live_transform(id), nullptr);
    EXPECT_NE(world.live_transform(next.id()), nullptr);
    EXPECT_EQ(next.local_position(), (Vec3{}));
    EXPECT_EQ(next.local_rotation(), (Vec3{}));
    EXPECT_EQ(next.local_scale(), (Vec3{1, 1, 1}));
    // The neighbours on both sides of the reused slot keep their values.
    EXPECT_EQ(made[299]->local_scale(), (Vec3{1, 299, 1}));
    EXPECT_EQ(made[301]->local_scale(), (Vec3{1, 301, 1}));
}

// Notes its object's position as it goes.
class LastLook : public Component {
public:
    static constexpr const char* kTypeName = "LastLook";
    Vec3* seen = nullptr;
    // Reads the transform from the destructor, the last moment a component has. This works only if
    // the world lets go of its components before its objects' transforms.
    ~LastLook() override
    {
        if (seen) *seen = object().local_position();
    }
};

// Does without the fixture because the world has to end inside the test: the inner block destroys
// it, while the variable written to lives on outside and can be checked.
TEST(WorldEnd, AComponentGoingWithItsWorldStillReadsItsObjectsTransform)
{
    Vec3 seen;
    {
        World world;
        GameObject& o = world.create_object("o");
        o.set_local_position({1, 2, 3});
        o.add<LastLook>().seen = &seen;
    }
    EXPECT_EQ(seen, (Vec3{1, 2, 3}));
}

TEST_F(RuntimeTest, MalformedSceneFilesNameTheFileAndThePlace)
{
    // Copies of one component on one object, each drawn or run every frame.
    std::string many = R"({"objects": [{"name": "dim", "components": [)";
    // Nine components, one more than an object may have; each but the first is preceded by a
    // comma.
    for (int i = 0; i < 9; ++i) many += std::string(i ? ", " : "") + R"({"type": "Probe"})";
    many += "]}]}";
    // Both are plain pointers, so the string built above must stay alive and unchanged while the
    // cases are used. Places in the messages are line:column, counted from 1: in the first case
    // the second comma is the 28th character.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"{\"objects\": [ {\"name\": \"a\",, } ]}", "bad.json:1:28: expected a key in quotes"},
        {R"({"objects": [{"name": "a", "colour": 1}]})", "unknown key \"colour\""},
        {R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
         "unknown component type"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Probe", "label": 3}]}]})",
         "objects[0] (\"a\").components[0].label"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Probe", "other": "ghost"}]}]})",
         "no object \"ghost\""},
        {R"({"objects": [{"tag": "x"}]})", "needs a \"name\""},
        {R"({"objects": [{"name": "a", "position": [1, true]}]})",
         "bad.json:1:40: objects[0] (\"a\").position: expected a number, got true"},
        {R"({"objects": [{"name": "a", "scale": [1e39, 1]}]})", "scale: expected a number from"},
        // Far beyond any stage: a sprite's corners past any count of pixels.
        {R"({"objects": [{"name": "a", "scale": [1, -1e9, 1]}]})",
         "bad.json:1:37: objects[0] (\"a\").scale: expected a number from -1000 to 1000, got "
         "-1e+09"},
        {many.c_str(),
         "bad.json:1:44: objects[0] (\"dim\").components: more than 8 components on one "
         "object"},
        {R"({"objects": [{"name": "a", "position": [20000, 0]}]})",
         "objects[0] (\"a\").position: expected a number from -10000 to 10000, got 20000"},
        {R"({"objects": [{"name": "a", "components": [{"type": "Probe", "enabled": 1}]}]})",
         "components[0].enabled: expected true or false, got 1"},
    };
    for (const auto& c : cases) {
        write_scene("bad", c.text);
        try {
            world.load_scene_now("bad");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InputError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
            EXPECT_NE(m.find(c.expect), std::string::npos) << m;
        }
        // Counted after every case: some files fail only at a component's field, yet not even the
        // object around it may remain.
        EXPECT_EQ(world.object_count(), 0u) << "nothing of a bad file is used";
    }
    EXPECT_THROW(world.load_scene_now("missing"), InputError);
    // Nesting far past any real scene is refused before anything walks the tree.
    std::string deep = "{\"objects\": [";
    // The brackets are never closed, so the depth has to be refused while reading, before the end
    // of the text could be reported instead.
    for (int i = 0; i < 20000; ++i) deep += "{\"name\": \"n\", \"children\": [";
    write_scene("deep", deep);
    try {
        world.load_scene_now("deep");
        ADD_FAILURE() << "accepted a scene nested 20000 deep";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than"), std::string::npos) << e.what();
    }
}

TEST_F(RuntimeTest, BadSceneDuringPlayKeepsTheCurrentScene)
{
    write_scene("one",
                R"({"objects": [{"name": "a", "components": [{"type": "Probe", "label": "a"}]}]})");
    write_scene("broken", "{");
    world.load_scene_now("one");
    world.load_scene("broken");
    // Unlike load_scene_now, a load asked for during play does not throw: the failure comes out in
    // the frame as a log line and the current scene goes on.
    frame();
    EXPECT_EQ(world.scene_name(), "one");
    EXPECT_NE(world.find("a"), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("broken.json"), std::string::npos);

    // A stage asks again every frame while it waits: the same failure is reported once, and
    // another one gets its own line.
    auto failures = [&] {
        return std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.find("cannot load scene") != std::string::npos;
        });
    };
    for (int i = 0; i < 30; ++i) {
        world.load_scene("broken");
        frame();
    }
    // One line for 31 attempts, the one before the loop included.
    EXPECT_EQ(failures(), 1);
    world.load_scene("missing");
    frame();
    EXPECT_EQ(failures(), 2);
    EXPECT_EQ(world.scene_name(), "one");
}

// "holder" stands before "canvas" in the file, so references can be resolved only once all the
// scene's objects exist.
TEST_F(RuntimeTest, ReferenceFieldsResolveByNameAndPath)
{
    write_scene("refs", R"({"objects": [
        {"name": "holder", "components": [{"type": "Probe", "other": "canvas/clock"}]},
        {"name": "canvas", "children": [{"name": "clock"}]}]})");
    world.load_scene_now("refs");
    auto* p = world.find("holder")->get<Probe>();
    // Stops the test on an empty reference, which the next line would otherwise follow.
    ASSERT_TRUE(p->other);
    EXPECT_EQ(p->other->path(), "canvas/clock");
}

TEST_F(RuntimeTest, PostedWorkRunsOnTheMainLoop)
{
    int ran = 0;
    std::thread t([&] { world.post([&] { ++ran; }); });
    // Once joined, the other thread has finished posting, so the count can be read without a race.
    // It is still 0 because post only queues the work; the frame then runs it on this thread.
    t.join();
    EXPECT_EQ(ran, 0);
    frame();
    EXPECT_EQ(ran, 1);
}

}  // namespace
