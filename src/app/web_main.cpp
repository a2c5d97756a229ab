// The candy game in a web browser: the same components, scenes and frame order as the native
// game, with the page as its window. Built only with Emscripten.
#include "app/registry.hpp"
#include "platform/backend/web/web_backend.hpp"
#include "platform/engine/engine.hpp"

#if CANDY_HAS_ADS_PROVIDERS
#include "platform/ads/simulation.hpp"
#endif

#include <emscripten.h>

#include <iostream>

namespace {

constexpr const char* kFirstScene = "splash";

candy::ComponentRegistry& registry()
{
    static candy::ComponentRegistry r = [] {
        candy::ComponentRegistry made;
        candy::register_all_components(made);
        return made;
    }();
    return r;
}

}  // namespace

int main()
{
    try {
        candy::EngineOptions options;
        options.assets = candy::kWebAssetsDir;
        options.data_dir = candy::kWebDataDir;
        options.registry = &registry();
        auto engine = std::make_unique<candy::Engine>(options);
#if CANDY_HAS_ADS_PROVIDERS
        // The page has no --ads option: ads fill after the simulation's usual latency.
        candy::ads::install_ad_simulation(*engine, nlohmann::json::object());
#endif
        engine->start(kFirstScene);
        candy::run_web(std::move(engine));
    } catch (const std::exception& e) {
        std::cerr << "candy: " << e.what() << '\n';
        EM_ASM({ document.body.classList.add('failed'); });
        return 1;
    }
    return 0;
}
