/*
 * Builds a complete game for a test, drives it through the headless backend and clears up after
 * it. The constructor settles the folders first, then makes the engine, then the headless driver
 * that refers to it. The helpers below turn object names and world positions into pointer input,
 * stepping the game so that it sees each change.
 */
#include "support/game.hpp"

#include "app/game.hpp"
#include "core/hint.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace candy::test {

namespace {

std::filesystem::path fresh_temp_folder()
{
    // The counter separates folders made within one process, the random number those of processes
    // running side by side.
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("candy-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

GameOptions::GameOptions()
{
    engine.assets = CANDY_ASSETS_DIR;
    engine.echo_log = false;
    engine.first_scene.clear();
}

// A data folder passed in by the test is used but not owned, so it outlives the fixture and a
// second game can open it.
GameFixture::GameFixture(GameOptions options)
{
    if (options.engine.data_dir) {
        data_dir_ = *options.engine.data_dir;
    } else {
        data_dir_ = fresh_temp_folder();
        own_data_dir_ = true;
    }
    scratch_dir_ = fresh_temp_folder();
    options.engine.data_dir = data_dir_;
    engine_ = make_game(std::move(options));
    headless_ = std::make_unique<Headless>(*engine_);
    connect_script_events(*headless_, *engine_);
    engine_->set_picture_painter(sdl_picture_painter());
    headless_->set_screenshot_writer(sdl_screenshot_writer());
}

// The driver goes before the engine it refers to, and the folders go last. The error code keeps a
// failed removal from throwing out of the destructor.
GameFixture::~GameFixture()
{
    headless_.reset();
    engine_.reset();
    std::error_code ec;
    if (own_data_dir_) std::filesystem::remove_all(data_dir_, ec);
    std::filesystem::remove_all(scratch_dir_, ec);
}

void GameFixture::start(const std::string& scene)
{
    engine_->start(scene);
}

bool GameFixture::run_until_scene(const std::string& scene, float max_seconds)
{
    return run_until([&] { return engine_->world().scene_name() == scene; }, max_seconds);
}

void GameFixture::drag(Vec2 from, Vec2 to, int frames)
{
    press(from);
    step();
    for (int i = 1; i <= frames; ++i) {
        // With 10 frames `t` runs 0.1, 0.2 up to 1.0, so the last move lands on `to` before the
        // release.
        float t = static_cast<float>(i) / static_cast<float>(frames);
        move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        step();
    }
    release();
    step();
}

GameObject& GameFixture::find(const std::string& name)
{
    GameObject* o = world().find(name);
    if (!o) {
        // The failure is recorded before the throw, so the test fails even if something catches
        // the exception.
        ADD_FAILURE() << "no active object \"" << name << "\" in scene " << scene();
        throw SceneError("object \"" + name + "\" not found");
    }
    return *o;
}

Vec2 GameFixture::touch_point(const std::string& name)
{
    return place_of(find(name));
}

Vec2 GameFixture::finger_for(const std::string& name, Vec2 origin)
{
    const Vec3 at = find(name).position();
    // Keeps the gap between finger and origin: an item at (1, 1) touched at (1, 1.5) and wanted at
    // (3, 2) needs the finger at (3, 2.5).
    return origin + touch_point(name) - Vec2{at.x, at.y};
}

void open_main_page(GameFixture& game)
{
    game.start("splash");
    game.step();
    game.world().load_scene("mainpage");
    game.step();
    // A mismatch returns from this function only; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(game.scene(), "mainpage");
    game.run_seconds(1.2f);
}

}  // namespace candy::test
