// The simulation's handle (what tests and script events drive it through), its installing on an
// engine, and the script's "ads" events. The networks are in primary.cpp, secondary.cpp and
// video.cpp over the shared state of state.cpp; what is drawn and dumped is in view.cpp.
#include "platform/ads/simulation/simulation.hpp"

#include "platform/ads/simulation/config.hpp"
#include "platform/ads/simulation/networks.hpp"
#include "platform/ads/simulation/state.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace candy::ads {

namespace {

// The order must be that of AdKind, since kind_name indexes by the enum and kind_from_name casts
// the position back: "secondary.interstitial" is at 4, as is its enumerator. A kind added without
// its name would leave a null pointer at the end.
constexpr std::array<const char*, kAdKinds> kKindNames = {"primary.banner",
                                                          "primary.interstitial",
                                                          "primary.rewarded",
                                                          "secondary.banner",
                                                          "secondary.interstitial",
                                                          "secondary.rewarded",
                                                          "video"};

}  // namespace

using sim::Impl;
using sim::index;

// [SECTION] The handle, installing, script events

const char* kind_name(AdKind kind)
{
    // The index is not checked, so the kind must be one of the enumerators.
    return kKindNames[index(kind)];
}

// The match is exact, and "all" is not a kind: handle_ads_event deals with it before calling this.
std::optional<AdKind> kind_from_name(const std::string& name)
{
    for (int i = 0; i < kAdKinds; ++i)
        if (name == kKindNames[i]) return static_cast<AdKind>(i);
    return std::nullopt;
}

Simulation* Simulation::of(Engine& engine)
{
    return engine.world().services().find<Simulation>();
}

void Simulation::load_now(std::optional<AdKind> kind)
{
    impl_.force(kind, true, "");
}
void Simulation::fail_now(std::optional<AdKind> kind, const std::string& message)
{
    impl_.force(kind, false, message);
}
bool Simulation::close_shown()
{
    return impl_.close_top();
}
// Sets the state on the engine's system and not within the simulation, so other code that asks the
// system sees the change too.
void Simulation::set_reachable(bool reachable)
{
    impl_.engine.system().set_reachability(reachable ? Reachability::ViaLocalArea
                                                     : Reachability::NotReachable);
}
// Counted afresh from the jobs still in the list, whichever way they will be settled.
std::size_t Simulation::pending_loads(AdKind kind) const
{
    return std::count_if(impl_.jobs.begin(), impl_.jobs.end(),
                         [&](const Impl::Job& j) { return j.kind == kind; });
}
int Simulation::loads_requested(AdKind kind) const
{
    return impl_.requested[index(kind)];
}
std::optional<AdRequest> Simulation::last_request(AdKind kind) const
{
    return impl_.last_request[index(kind)];
}
int Simulation::shown_count(AdKind kind) const
{
    return impl_.shown[index(kind)];
}
std::optional<AdKind> Simulation::showing() const
{
    // back on an empty list is undefined, hence the check; the last screen in the list is the
    // topmost.
    if (impl_.screens.empty()) return std::nullopt;
    return impl_.screens.back().kind;
}
std::thread::id Simulation::primary_thread() const
{
    return impl_.thread.id();
}
nlohmann::json Simulation::state() const
{
    return impl_.state();
}

JsonDoc ad_config(const nlohmann::json& config)
{
    // Null from code is the default of no settings; from a file it is refused.
    return JsonDoc::parse(config.is_null() ? "{}" : config.dump(), "ads configuration");
}

void install_ad_simulation(Engine& engine, const nlohmann::json& config)
{
    install_ad_simulation(engine, ad_config(config));
}

void check_ad_config(const JsonDoc& config)
{
    (void)sim::read_config(config);
}

void install_ad_simulation(Engine& engine, const JsonDoc& config)
{
    // The configuration is read before the shared state is built, so a bad one throws while the
    // engine is still untouched.
    auto impl = std::make_shared<Impl>(engine, sim::read_config(config));
    // full_screen_showing is stored inside the state it asks about. A shared pointer in it would
    // make the state own itself and never be freed.
    std::weak_ptr<Impl> weak = impl;
    impl->providers = {.primary = impl->primary.get(),
                       .secondary = impl->secondary.get(),
                       .video = impl->video.get(),
                       .full_screen_showing = [weak] {
                           auto s = weak.lock();
                           return s && !s->screens.empty();
                       }};
    // Only false is acted on; with true the engine keeps the reachability it already has.
    if (!impl->config.reachable) engine.system().set_reachability(Reachability::NotReachable);
    Services& s = engine.world().services();
    // Both services are addresses inside the shared state, so they are good just as long as the
    // hooks below keep it alive.
    s.set<Providers>(&impl->providers);
    s.set<Simulation>(&impl->handle);
    // The hooks own the simulation: it goes with the engine's hooks, before the world.
    engine.add_frame_hook([impl](float dt) { impl->frame(dt); });
    engine.add_overlay_hook([impl](DrawList& list) { impl->overlay(list); });
    engine.add_dump_hook("ads", [impl] { return impl->state(); });
}

// Works in two passes: the first checks each key and works out the kinds, the second applies the
// event. A bad key found last therefore still stops the ones before it from taking effect.
void handle_ads_event(Engine& engine, const nlohmann::json& value)
{
    Simulation* sim = Simulation::of(engine);
    auto problem = [&](const std::string& what) {
        engine.log().write("ads event " + value.dump() + ": " + what);
    };
    if (!sim) return problem("no ad simulation is installed");
    if (!value.is_object()) return problem("must be an object");
    // Checked whole before anything changes.
    auto kind_of = [&](const nlohmann::json& v, std::optional<AdKind>& out) {
        // The return value says whether the name is valid, while out says which kind: a boolean or
        // "all" is valid and leaves out empty, which load_now and fail_now take as all kinds.
        if (v.is_boolean() || (v.is_string() && v.get<std::string>() == "all")) return true;
        if (!v.is_string()) return false;
        out = kind_from_name(v.get<std::string>());
        return out.has_value();
    };
    std::optional<AdKind> load_kind, fail_kind;
    for (auto& [key, v] : value.items()) {
        if (key == "load_now") {
            if (!kind_of(v, load_kind))
                return problem(
                    "\"load_now\" names an ad kind such as \"primary.interstitial\", or \"all\"");
        } else if (key == "fail_now") {
            if (!kind_of(v, fail_kind))
                return problem(
                    "\"fail_now\" names an ad kind such as \"primary.interstitial\", or \"all\"");
        } else if (key == "message") {
            if (!v.is_string()) return problem("\"message\" must be a text");
        } else if (key == "close" || key == "offline" || key == "reachability") {
            if (!v.is_boolean()) return problem("\"" + key + "\" must be true or false");
        } else {
            return problem("\"" + key +
                           "\" is not an ads event (load_now, fail_now, message, close, offline)");
        }
    }
    // Applied in this fixed order, whatever the order of keys in the event. If both network keys
    // are given, "offline" has the last word: reachability true with offline true ends
    // unreachable.
    if (value.contains("reachability")) sim->set_reachable(value["reachability"].get<bool>());
    if (value.contains("offline")) sim->set_reachable(!value["offline"].get<bool>());
    if (value.contains("load_now")) sim->load_now(load_kind);
    // A "message" matters just here; without "fail_now" it is checked and then has no effect.
    if (value.contains("fail_now"))
        sim->fail_now(fail_kind, value.value("message", std::string("No fill")));
    // Finding no ad to close is logged but undoes nothing: the other parts of the event have been
    // applied by now. A "close" of false is the same as leaving it out.
    if (value.value("close", false) && !sim->close_shown()) problem("no ad is on screen to close");
}

}  // namespace candy::ads
