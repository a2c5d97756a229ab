/*
 * Builds the shelf and, when CANDY_GROWN_UP_GATE is on, the gate, and wires each to the engine
 * three ways: as a service for lookups, as a panel, and as a dump section. The engine takes
 * ownership, while the lambdas and services keep plain references. The two finders at the end read
 * the services, so install_panels has to run first.
 */
#include "core/panels.hpp"

#include "platform/engine/engine.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <random>

namespace candy {

void install_panels(Engine& engine, std::optional<unsigned> gate_seed)
{
    Services& services = engine.world().services();
    auto shelf = std::make_unique<PictureShelf>(engine.album(), engine.system(), engine.log(),
                                                engine.input(), engine.audio(), &engine.words());
    // Taken before std::move empties the pointer; the object itself stays where it is.
    PictureShelf& s = *shelf;
    services.set<PictureShelf>(&s);
    engine.add_panel("candy shelf", std::move(shelf));
    engine.add_dump_hook("shelf", [&s, &album = engine.album()] {
        nlohmann::json j = s.state();
        nlohmann::json pictures = nlohmann::json::array();
        for (const Album::Picture& p : album.pictures()) pictures.push_back(p.name);
        j["pictures"] = std::move(pictures);
        j["folder"] = album.folder().string();
        return j;
    });
#if CANDY_GROWN_UP_GATE
    // Tests whether a seed was given, not its value: a seed of 0 is used as it stands.
    auto gate = std::make_unique<GrownUpGate>(gate_seed ? *gate_seed : std::random_device{}(),
                                              &engine.log(), &engine.words(), &engine.store());
    GrownUpGate& g = *gate;
    services.set<GrownUpGate>(&g);
    engine.add_panel("grown-up gate", std::move(gate));
    // Input is captured by reference, so each question gets the state as it is when asked.
    engine.system().set_gate([&g, &input = engine.input()](const std::string& what,
                                                           const std::string& says,
                                                           std::function<void()> pass) {
        g.ask(what, says, std::move(pass), input.state());
    });
    engine.add_dump_hook("gate", [&g] { return g.state(); });
#else
    (void)gate_seed;
    // Keeps the "gate" section in the dump, so its readers find "enabled" and "up" in either
    // build.
    engine.add_dump_hook("gate", [] { return nlohmann::json{{"enabled", false}, {"up", false}}; });
#endif
}

GrownUpGate* grown_up_gate(Engine& engine)
{
    return engine.world().services().find<GrownUpGate>();
}

PictureShelf& picture_shelf(Engine& engine)
{
    // Uses get, not find: the shelf is installed in both builds.
    return engine.world().services().get<PictureShelf>();
}

}  // namespace candy
