/*
 * Puts an Engine together with its component types, panels and ads, and routes scripted events
 * into it. make_game lends the engine the shared registry, then installs the panels and the ads.
 * connect_script_events gives a headless run a hook that captures the engine by reference, so the
 * engine must outlive the hook's use.
 */
#include "app/game.hpp"

#include "ads/register.hpp"
#include "core/panels.hpp"
#include "core/register.hpp"
#include "decoration/register.hpp"
#include "kitchen/register.hpp"
#include "mould/register.hpp"
#include "platform/audio/audio.hpp"
#include "platform/backend/headless/headless.hpp"
#include "platform/input/input.hpp"
#include "platform/render/render.hpp"

#include <nlohmann/json.hpp>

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
    // Filled on the first call and kept until the program ends, so the pointer that make_game
    // hands to an engine stays valid.
    static const ComponentRegistry registry = [] {
        ComponentRegistry made;
        register_all_components(made);
        return made;
    }();
    return registry;
}

std::unique_ptr<Engine> make_game(GameSetup setup)
{
    setup.engine.registry = &game_registry();
    auto engine = std::make_unique<Engine>(std::move(setup.engine));
    install_panels(*engine, setup.gate_seed);
    install_ads(*engine, setup.ads ? *setup.ads : JsonDoc::parse("{}", "ads configuration"));
    return engine;
}

void connect_script_events(Headless& headless, Engine& engine)
{
    headless.set_event_hook([&engine](const ScriptEvent& e) {
        if (e.type == ScriptEvent::Type::Gate) {
            GrownUpGate* gate = grown_up_gate(engine);
            if (!gate || !gate->script(*e.value))
                engine.log().write("gate event " + e.value->dump() +
                                   ": the grown-up gate is not up");
            return;
        }
        nlohmann::json j = *e.value;
        // A reachability event carries the bare value, so it is wrapped under its key: true
        // becomes {"reachability": true}. Other events go on unchanged.
        if (e.type == ScriptEvent::Type::Reachability) j = {{"reachability", *e.value}};
        ads_script_event(engine, j);
    });
}

}  // namespace candy
