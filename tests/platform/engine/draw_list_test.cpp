// The engine's draw list is built when asked for, yet it is always the list the last frame drew
// at its step 8: not what the scene switch or the removals after it leave, and, while a stage
// holds it, not what the next frame has changed before a read in its middle.
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/renderers.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

using namespace candy;
namespace fs = std::filesystem;

namespace {

// Runs `call` in its per-frame step, and `gone` as it is removed.
class Stagehand : public Component {
public:
    static constexpr const char* kTypeName = "Stagehand";
    static void reflect(Reflect<Stagehand>&) {}
    std::function<void()> call, gone;
    void on_update() override
    {
        if (call) call();
    }
    void on_destroy() override
    {
        if (gone) gone();
    }
};

struct DrawListTest : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() / ("candy-drawlist-" + std::to_string(std::random_device{}()));
    ComponentRegistry registry;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Headless> headless;

    DrawListTest()
    {
        fs::create_directories(dir / "art/kitchen");
        fs::create_directories(dir / "scenes");
        for (const char* name : {"pan", "spoon"})
            std::ofstream(dir / "art/kitchen" / (std::string(name) + ".svg"))
                << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"></svg>)";
        std::ofstream(dir / "scenes/two.json") << R"({"objects": [{"name": "spoon",
            "components": [{"type": "SpriteRenderer", "collection": "kitchen", "sprite": "spoon"}]}]})";
        registry.add<SpriteRenderer>();
        engine = std::make_unique<Engine>(
            EngineOptions{.assets = dir, .registry = &registry, .echo_log = false});
        headless = std::make_unique<Headless>(*engine);
    }
    ~DrawListTest() override
    {
        headless.reset();
        engine.reset();
        fs::remove_all(dir);
    }

    SpriteRenderer& sprite(const std::string& name)
    {
        SpriteRenderer& s = engine->world().create_object(name).add<SpriteRenderer>();
        s.collection = "kitchen";
        s.sprite_ = name == "spoon" ? "spoon" : "pan";
        return s;
    }
    std::vector<std::string> drawn() const
    {
        std::vector<std::string> names;
        for (const DrawItem& d : engine->draw_list().world) names.push_back(d.object);
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(DrawListTest, ItIsWhatTheFrameDrewBeforeItsRemovalsAndItsSceneSwitch)
{
    sprite("pan");
    SpriteRenderer& lid = sprite("lid");
    lid.set_enabled(false);
    // Its removal shows the lid: that is the next frame's picture, not this one's.
    GameObject& hand = engine->world().create_object("hand");
    hand.add<Stagehand>().gone = [&] { lid.set_enabled(true); };
    headless->step();
    EXPECT_EQ(drawn(), (Names{"pan"}));

    engine->world().destroy(hand);
    headless->step();
    EXPECT_EQ(drawn(), (Names{"pan"})) << "the removal came after the list";
    headless->step();
    EXPECT_EQ(drawn(), (Names{"pan", "lid"}));

    engine->world().load_scene("two");
    headless->step();
    EXPECT_EQ(engine->world().scene_name(), "two");
    EXPECT_EQ(drawn(), (Names{"pan", "lid"})) << "the new scene is the next frame's";
    EXPECT_EQ(engine->dump()["draw_list"]["world"].size(), 2u);
    headless->step();
    EXPECT_EQ(drawn(), (Names{"spoon"}));
}

TEST_F(DrawListTest, AReadInTheMiddleOfAFrameFindsTheLastFramesListWhileItIsHeld)
{
    SpriteRenderer& pan = sprite("pan");
    // Created first, so it moves the pan before the reader looks in the same frame.
    engine->world().create_object("mover").add<Stagehand>().call = [&] {
        pan.object().set_position(pan.object().position() + Vec3{1, 0, 0});
    };
    std::vector<float> seen;
    engine->world().create_object("reader").add<Stagehand>().call = [&] {
        const auto& items = engine->draw_list().world;
        seen.push_back(items.empty() ? -1.0f : items[0].transform.t.x);
    };
    engine->hold_draw_list();
    headless->run_frames(3);
    // Frame 1 finds the list before any frame (empty); frames 2 and 3 the pan as the frame
    // before drew it.
    EXPECT_EQ(seen, (std::vector<float>{-1.0f, 1.0f, 2.0f}));
    EXPECT_EQ(engine->draw_list().world.at(0).transform.t.x, 3.0f);
}

// Holds are counted: the list stays held until each hold has its release, and a release of
// nothing held is no credit against the next hold.
TEST_F(DrawListTest, EachHoldNeedsItsReleaseAndAReleaseOfNothingIsIgnored)
{
    SpriteRenderer& pan = sprite("pan");
    engine->world().create_object("mover").add<Stagehand>().call = [&] {
        pan.object().set_position(pan.object().position() + Vec3{1, 0, 0});
    };
    std::vector<float> seen;
    engine->world().create_object("reader").add<Stagehand>().call = [&] {
        const auto& items = engine->draw_list().world;
        seen.push_back(items.empty() ? -1.0f : items[0].transform.t.x);
    };
    engine->hold_draw_list();
    engine->hold_draw_list();
    engine->release_draw_list();
    headless->run_frames(2);  // still held once: the frame before's list
    engine->release_draw_list();
    engine->release_draw_list();  // nothing held
    headless->run_frames(2);      // frame 3 finds frame 2's list, built while held; frame 4 its own
    engine->hold_draw_list();
    headless->run_frames(
        2);  // frame 5 its own again (frame 4 built nothing at its end), frame 6 5's
    EXPECT_EQ(seen, (std::vector<float>{-1.0f, 1.0f, 2.0f, 4.0f, 5.0f, 5.0f}));
}

}  // namespace
