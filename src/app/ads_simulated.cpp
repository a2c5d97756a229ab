// The ads of a build with ads: the simulated networks (platform/ads/simulation).
#include "app/game.hpp"
#include "platform/ads/simulation/simulation.hpp"

#include <nlohmann/json.hpp>

namespace candy {

void install_ads(Engine& engine, const JsonDoc& config)
{
    ads::install_ad_simulation(engine, config);
}

void check_ads_config(const JsonDoc& config)
{
    ads::check_ad_config(config);
}

void ads_script_event(Engine& engine, const nlohmann::json& event)
{
    ads::handle_ads_event(engine, event);
}

nlohmann::json banners_shown(Engine& engine)
{
    auto* sim = ads::Simulation::of(engine);
    return sim ? sim->state()["banners"] : nlohmann::json::array();
}

}  // namespace candy
