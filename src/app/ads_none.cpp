// The ads of a build without ads (-DCANDY_ADS=OFF): none. No network is installed, so nothing
// is loaded or shown; the ads object's components answer the stages with nothing
// (ads/no_ads.cpp).
#include "app/game.hpp"
#include "platform/runtime/errors.hpp"

#include <nlohmann/json.hpp>

namespace candy {

void install_ads(Engine&, const JsonDoc&) {}

void check_ads_config(const JsonDoc& config)
{
    throw InputError(config.file() + ": this game is built without ads (CANDY_ADS=OFF)");
}

void ads_script_event(Engine& engine, const nlohmann::json& event)
{
    engine.log().write("ads event " + event.dump() + ": this game is built without ads");
}

nlohmann::json banners_shown(Engine&)
{
    return nlohmann::json::array();
}

}  // namespace candy
