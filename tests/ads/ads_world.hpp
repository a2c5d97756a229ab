// A bare game for the ad components: an engine with no scene files, the simulated providers,
// and an ads object built in code (facade and manager, test ids unless told otherwise).
#pragma once

#include "ads/ad_facade.hpp"
#include "ads/ads_manager.hpp"
#include "ads/register.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/render/render.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json_fwd.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace ads_test {

using candy::ads::AdKind;

struct Ids {
    std::string app = "test-app", banner = "test-banner", interstitial = "test-interstitial",
                rewarded = "test-rewarded", secondary_banner = "test-fb-banner",
                secondary_interstitial = "test-fb-interstitial",
                secondary_rewarded = "test-fb-rewarded", video_game = "test-game";
};

// No art, no sounds, no scene files: the ads need none of them.
inline const std::filesystem::path kNoAssets = "/nonexistent/candy-ads-test-assets";

class AdsWorld {
public:
    // The ad simulation's configuration: the tests' own wait for load_now / fail_now.
    explicit AdsWorld(const nlohmann::json& config)
    {
        candy::register_render_components(registry_);
        candy::register_input_components(registry_);
        register_ads_components(registry_);
        candy::EngineOptions eo;
        eo.assets = kNoAssets;
        eo.registry = &registry_;
        eo.echo_log = false;
        engine_ = std::make_unique<candy::Engine>(eo);
        candy::ads::install_ad_simulation(*engine_, config);
        headless_ = std::make_unique<candy::Headless>(*engine_);
    }
    ~AdsWorld()
    {
        headless_.reset();
        engine_.reset();
    }

    // The ads object, as a scene would hold it: facade first, then manager.
    candy::GameObject& add_ads_object(const Ids& ids = {}, const std::string& name = "ads")
    {
        candy::GameObject& o = world().create_object(name);
        o.set_active(false);  // fields first, creation calls when it becomes active
        auto& f = o.add<AdFacade>();
        f.android_app_id = ids.app;
        f.android_banner_id = ids.banner;
        f.android_interstitial_id = ids.interstitial;
        f.android_rewarded_id = ids.rewarded;
        f.secondary_android_banner_id = ids.secondary_banner;
        f.secondary_android_interstitial_id = ids.secondary_interstitial;
        f.secondary_android_rewarded_id = ids.secondary_rewarded;
        f.video_android_id = ids.video_game;
        o.add<AdsManager>();
        o.set_active(true);
        return o;
    }

    candy::Engine& engine() { return *engine_; }
    candy::World& world() { return engine_->world(); }
    candy::Log& log() { return engine_->log(); }
    candy::Headless& headless() { return *headless_; }
    candy::ads::Simulation& sim() { return *candy::ads::Simulation::of(*engine_); }
    void step(int frames = 1) { headless_->run_frames(frames); }
    void run_seconds(float s) { headless_->run_seconds(s); }
    // Settles the pending loads of a kind now; their reports reach the game on the next frame.
    void load(AdKind kind)
    {
        sim().load_now(kind);
        step();
    }
    void fail(AdKind kind, const std::string& message)
    {
        sim().fail_now(kind, message);
        step();
    }
    void set_online(bool on) { sim().set_reachable(on); }
    std::size_t count(const std::string& line) { return log().count(line); }

private:
    candy::ComponentRegistry registry_;
    std::unique_ptr<candy::Engine> engine_;
    std::unique_ptr<candy::Headless> headless_;
};

}  // namespace ads_test
