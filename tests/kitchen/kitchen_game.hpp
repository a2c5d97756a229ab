// The kitchen to play in a test: the real splash scene (which leaves the ads object and the
// music behind) and kitchen scene, art and sounds, and empty stand-ins for "mainpage" and
// "mouldscene" so that a hand-over can be seen to happen whatever state those scenes are in.
#pragma once

#include "core/game_manager.hpp"
#include "kitchen/kitchen_drag.hpp"
#include "kitchen/kitchen_stage.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"
#include "support/game.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kitchen_test {

using candy::GameObject;
using candy::Vec2;
using candy::Vec3;

// Built once per test program: links to the real art, sounds and scenes, and the stand-ins.
// The folder goes when the program ends.
inline std::filesystem::path kitchen_assets()
{
    namespace fs = std::filesystem;
    struct Folder {
        fs::path dir;
        Folder()
        {
            fs::path src = CANDY_SOURCE_ASSETS;
            dir =
                fs::temp_directory_path() / ("candy-kitchen-assets-" + std::to_string(::getpid()));
            fs::remove_all(dir);
            fs::create_directories(dir / "scenes");
            fs::create_directory_symlink(src / "art", dir / "art");
            fs::create_directory_symlink(src / "sounds", dir / "sounds");
            for (const char* real : {"splash", "kitchenScene"})
                fs::create_symlink(src / "scenes" / (std::string(real) + ".json"),
                                   dir / "scenes" / (std::string(real) + ".json"));
            for (const char* other : {"mainpage", "mouldscene"})
                std::ofstream(dir / "scenes" / (std::string(other) + ".json"))
                    << R"({"name": ")" << other << R"(", "objects": []})";
        }
        ~Folder()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);  // removes the links, not what they point to
        }
    };
    static const Folder folder;
    return folder.dir;
}

class KitchenGame : public ::testing::Test {
public:
    void SetUp() override { restart(); }

    // A fresh game in the kitchen, with this ad simulation; normally reached from the splash
    // (which leaves the ads object behind), or started on its own.
    void restart(std::optional<candy::JsonDoc> ads = std::nullopt, bool from_splash = true)
    {
        candy::test::GameOptions options;
        options.engine.assets = kitchen_assets();
        options.ads = std::move(ads);
        game_.reset();
        game_ = std::make_unique<candy::test::GameFixture>(options);
        if (!from_splash) {
            game_->start("kitchenScene");
            game_->step();
            return;
        }
        game_->start("splash");
        game_->step();
        world().load_scene("kitchenScene");
        game_->step();  // the kitchen replaces the splash at the end of this frame
        game_->step();  // and starts in this one
    }

    candy::test::GameFixture& game() { return *game_; }
    candy::World& world() { return game_->world(); }
    GameManager& game_manager() { return GameManager::instance(); }
    GameObject& find(const std::string& name) { return game_->find(name); }
    Vec3 position(const std::string& name) { return find(name).position(); }
    KitchenStage& controller() { return find("Candyobject").require<KitchenStage>(); }
    std::string clock_text() { return controller().clock_text->require<candy::UIText>().text; }
    bool cursor_visible() { return game_->engine().input().cursor_visible(); }
    const std::string& sprite(const std::string& name)
    {
        return find(name).require<candy::SpriteRenderer>().sprite();
    }
    // Drawn greyed, as a button that does not answer.
    bool greyed(const std::string& name)
    {
        return find(name).require<candy::SpriteRenderer>().muted;
    }
    bool playing(const std::string& name)
    {
        return find(name).require<candy::AudioSource>().is_playing();
    }
    int plays(const std::string& name) { return find(name).require<candy::AudioSource>().plays(); }

    // A component by its registered type name (the stage's buttons are the core's).
    static candy::Component* by_type(const GameObject& o, const std::string& type)
    {
        for (const auto& c : o.components())
            if (!c->removed() && c->type().name == type) return c.get();
        return nullptr;
    }
    bool button_on(const std::string& name)
    {
        candy::Component* b = by_type(find(name), "SpriteButton");
        return b && b->enabled();
    }
    bool draggable(const std::string& name)
    {
        GameObject& o = find(name);
        return o.get<KitchenDrag>() && o.require<candy::BoxCollider>().enabled();
    }
    void run_until_draggable(const std::string& name, float max_seconds)
    {
        ASSERT_TRUE(game_->run_until([&] { return draggable(name); }, max_seconds))
            << name << " never became draggable";
    }

    // Picks the item up where a finger takes it and carries it in two steps until its origin
    // (what the drop areas test) stands at `to`; the release comes a frame later. Returns
    // where it stood at the press.
    Vec3 carry(const std::string& name, Vec2 to)
    {
        Vec3 from = position(name);
        carry_from(game_->touch_point(name), game_->finger_for(name, to));
        return from;
    }
    // The same, pressing at `from`: whatever is there is picked up, gripped off-centre.
    void carry_from(Vec2 from, Vec2 to)
    {
        game_->press(from);
        game_->step();
        game_->move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        game_->step();
        game_->move(to);
        game_->step();
    }
    void let_go()
    {
        game_->release();
        game_->step();
    }

private:
    std::unique_ptr<candy::test::GameFixture> game_;
};

inline void expect_near(Vec3 got, Vec3 want, const char* what, float tol = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

}  // namespace kitchen_test
