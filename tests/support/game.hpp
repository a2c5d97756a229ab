// A game to play in a test: the real scene files and art, every component registered,
// scripted pointer input through the headless backend at a fixed 1/60 s step.
//
//   GameFixture game;
//   game.start("kitchenScene");
//   game.run_seconds(1.3f);
//   game.press({-1.7f, 0.6f}); game.step(); game.move({0.0f, 0.5f}); game.step(); game.release();
//   EXPECT_TRUE(game.log().contains("play"));
#pragma once

#include "app/game.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace candy::test {

// The game as a test makes it: a GameSetup with the tests' defaults, the real asset folder, a
// quiet log and the asked-for scene alone (no first scene before it). With no data folder, the
// fixture makes a fresh temporary one.
struct GameOptions : GameSetup {
    GameOptions();
};

class GameFixture {
public:
    explicit GameFixture(GameOptions options = {});
    ~GameFixture();

    // Loads the scene now (throws InputError on a bad file); its scene-start calls come with
    // the first step.
    void start(const std::string& scene);

    Engine& engine() { return *engine_; }
    World& world() { return engine_->world(); }
    Headless& headless() { return *headless_; }
    Log& log() { return engine_->log(); }
    Store& store() { return engine_->store(); }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    // A folder of the test's own for dumps and screenshots (the data folder takes none).
    const std::filesystem::path& scratch_dir() const { return scratch_dir_; }

    void step() { headless_->step(); }
    void run_frames(std::uint64_t n) { headless_->run_frames(n); }
    void run_seconds(float s) { headless_->run_seconds(s); }
    bool run_until(const std::function<bool()>& done, float max_seconds)
    {
        return headless_->run_until(done, max_seconds);
    }
    // Runs until the scene of that name has loaded (or max_seconds pass).
    bool run_until_scene(const std::string& scene, float max_seconds = 10.0f);

    void tap(Vec2 world, float hold = 0.05f) { headless_->tap(world, hold); }
    void press(Vec2 world) { headless_->press(world); }
    void move(Vec2 world) { headless_->move(world); }
    void release() { headless_->release(); }
    void release(Vec2 world) { headless_->release(world); }
    void back_key(float hold = 0.05f) { headless_->back_key(hold); }
    // Press at `from`, glide to `to` over `frames` frames, release there.
    void drag(Vec2 from, Vec2 to, int frames = 10);

    // The active object of that name; fails the test (and throws) when missing.
    GameObject& find(const std::string& name);
    // Where a finger takes the active object of that name as it stands now (place_of: the
    // middle of its box collider). Tests tap and drag there rather than restate the layout.
    Vec2 touch_point(const std::string& name);
    // Where that finger ends to carry the item until its origin (what a kitchen drop area
    // tests) stands at `origin`.
    Vec2 finger_for(const std::string& name, Vec2 origin);
    GameObject* find_or_null(const std::string& name) { return world().find(name); }
    const std::string& scene() const { return engine_->world().scene_name(); }

private:
    std::filesystem::path data_dir_;
    bool own_data_dir_ = false;
    std::filesystem::path scratch_dir_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Headless> headless_;
};

// The main page as a player reaches it: through the splash, whose persistent objects come
// along. The Play button has slid into place after a second.
void open_main_page(GameFixture& game);

}  // namespace candy::test
