/*
 * Builds an Engine from a GameSetup: the component types go into one shared registry, the setup's
 * fields into EngineOptions, and the ad simulation onto the finished engine. Scripted events take
 * a separate path, through a hook that a headless run connects after make_game.
 */
#include "app/game.hpp"

#include "ads/register.hpp"
#include "core/register.hpp"
#include "decoration/register.hpp"
#include "kitchen/register.hpp"
#include "mould/register.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "platform/audio/audio.hpp"
#include "platform/input/input.hpp"
#include "platform/render/render.hpp"

namespace candy {

void register_all_components(ComponentRegistry& registry)
{
    register_input_components(registry);
    register_render_components(registry);
    register_audio_components(registry);
    register_core_components(registry);
    register_ads_components(registry);
    register_kitchen_components(registry);
    register_mould_components(registry);
    register_decoration_components(registry);
}

const ComponentRegistry& game_registry()
{
    // Engines are handed a pointer to this registry, so it has to outlive them; as a static it is
    // filled on the first call and then stays put.
    static const ComponentRegistry registry = [] {
        ComponentRegistry made;
        register_all_components(made);
        return made;
    }();
    return registry;
}

std::unique_ptr<Engine> make_game(GameSetup setup)
{
    EngineOptions options;
    options.assets = setup.assets;
    options.data_dir = setup.data_dir;
    options.log_file = setup.log_file;
    options.registry = &game_registry();
    options.echo_log = setup.echo_log;
    options.first_scene = setup.first_scene;
    options.screen_width = setup.screen_width;
    options.screen_height = setup.screen_height;
    options.safe_insets = setup.safe_insets;
    options.gate_seed = setup.gate_seed;
    options.art = std::move(setup.art);
    options.sounds = std::move(setup.sounds);
    auto engine = std::make_unique<Engine>(options);
    // When both are set, the file wins over setup.ads.
    if (setup.ads_file)
        ads::install_ad_simulation(*engine, *setup.ads_file);
    else
        ads::install_ad_simulation(*engine, setup.ads);
    return engine;
}

void connect_script_events(Headless& headless, Engine& engine)
{
    // The hook holds the engine by reference, so the engine must outlive its use.
    headless.set_event_hook([&engine](const ScriptEvent& e) {
        nlohmann::json j = e.value;
        // A reachability event carries a bare value: true becomes {"reachability": true}. Other
        // events pass unchanged.
        if (e.type == ScriptEvent::Type::Reachability) j = {{"reachability", e.value}};
        ads::handle_ads_event(engine, j);
    });
}

}  // namespace candy
