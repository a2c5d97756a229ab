#include "support/game.hpp"

#include "app/registry.hpp"

#if CANDY_HAS_ADS_PROVIDERS
#include "platform/ads/simulation.hpp"
#endif

#if CANDY_HAS_BACKEND_SDL
#include "platform/backend/sdl/sdl_backend.hpp"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace candy::test {

namespace {

std::filesystem::path fresh_temp_folder()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("candy-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

GameFixture::GameFixture(GameOptions options)
{
    if (options.data_dir) {
        data_dir_ = *options.data_dir;
    } else {
        data_dir_ = fresh_temp_folder();
        own_data_dir_ = true;
    }
    register_all_components(registry_);
    EngineOptions eo;
    eo.assets = options.assets;
    eo.data_dir = data_dir_;
    eo.registry = &registry_;
    eo.echo_log = options.echo_log;
    eo.first_scene = options.first_scene;
    engine_ = std::make_unique<Engine>(eo);
#if CANDY_HAS_ADS_PROVIDERS
    ads::install_ad_simulation(*engine_, options.ads);
#endif
#if CANDY_HAS_BACKEND_SDL
    engine_->set_picture_painter(sdl_picture_painter());
#endif
    headless_ = std::make_unique<Headless>(*engine_);
#if CANDY_HAS_BACKEND_SDL
    headless_->set_screenshot_writer(sdl_screenshot_writer());
#endif
#if CANDY_HAS_ADS_PROVIDERS
    headless_->set_event_hook([this](const ScriptEvent& e) {
        nlohmann::json j = e.value;
        if (e.type == ScriptEvent::Type::Reachability) j = {{"reachability", e.value}};
        ads::handle_ads_event(*engine_, j);
    });
#endif
}

GameFixture::~GameFixture()
{
    headless_.reset();
    engine_.reset();
    if (own_data_dir_) {
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
    }
}

void GameFixture::start(const std::string& scene) { engine_->start(scene); }

bool GameFixture::run_until_scene(const std::string& scene, float max_seconds)
{
    return run_until([&] { return engine_->world().scene_name() == scene; }, max_seconds);
}

void GameFixture::drag(Vec2 from, Vec2 to, int frames)
{
    press(from);
    step();
    for (int i = 1; i <= frames; ++i) {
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
        ADD_FAILURE() << "no active object \"" << name << "\" in scene " << scene();
        throw SceneError("object \"" + name + "\" not found");
    }
    return *o;
}

}  // namespace candy::test
