// Input scripts: a JSON array of timed events.
//
//   [{"at": 2.0, "tap": [0.04, 0.29]},
//    {"at": 9.0, "press": [1.89, -0.18]}, {"at": 9.1, "move": [0.0, 0.5]},
//    {"at": 9.5, "release": [0.0, 0.5]},
//    {"frame": 700, "key": "back", "hold": 0.05},
//    {"at": 15.0, "dump": "state.json"}, {"at": 15.0, "screenshot": "kitchen.png"},
//    {"at": 16.0, "reachability": false}, {"at": 16.0, "ads": {...}}]
//
// Positions are world units unless the event says "screen": true (pixels, top-left origin).
#include "platform/backend/headless/headless.hpp"

#include <fstream>
#include <set>
#include <sstream>

namespace candy {

namespace {

const std::set<std::string> kActions = {"tap",  "press",      "move",         "release", "key",
                                        "dump", "screenshot", "reachability", "ads"};

}  // namespace

std::vector<ScriptEvent> parse_input_script(const nlohmann::json& events, const std::string& where)
{
    if (!events.is_array()) throw InputError(where + ": expected a JSON array of events");
    std::vector<ScriptEvent> out;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        std::string at = where + ": event " + std::to_string(i);
        if (!e.is_object()) throw InputError(at + ": expected an object");
        ScriptEvent ev;
        std::string action;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            if (kActions.count(k)) {
                if (!action.empty())
                    throw InputError(at + ": has both \"" + action + "\" and \"" + k + "\"");
                action = k;
            } else if (k != "at" && k != "frame" && k != "hold" && k != "screen") {
                throw InputError(at + ": unknown key \"" + k + "\"");
            }
        }
        if (action.empty())
            throw InputError(at + ": needs one of tap, press, move, release, key, dump, screenshot");
        if (e.contains("at") == e.contains("frame"))
            throw InputError(at + ": needs exactly one of \"at\" (seconds) or \"frame\"");
        try {
            if (e.contains("at")) {
                double t = e["at"].get<double>();
                if (t < 0) throw InputError(at + ": \"at\" must not be negative");
                ev.at = t;
            } else {
                long long f = e["frame"].get<long long>();
                if (f < 0) throw InputError(at + ": \"frame\" must not be negative");
                ev.frame = static_cast<std::uint64_t>(f);
            }
            if (e.contains("hold")) {
                ev.hold = e["hold"].get<float>();
                if (ev.hold < 0) throw InputError(at + ": \"hold\" must not be negative");
            }
            ev.screen = e.value("screen", false);
            const auto& v = e[action];
            auto position = [&] {
                auto a = v.get<std::vector<float>>();
                if (a.size() != 2) throw InputError(at + ": \"" + action + "\" needs [x, y]");
                ev.position = {a[0], a[1]};
                ev.has_position = true;
            };
            if (action == "tap") {
                ev.type = ScriptEvent::Type::Tap;
                position();
            } else if (action == "press") {
                ev.type = ScriptEvent::Type::Press;
                position();
            } else if (action == "move") {
                ev.type = ScriptEvent::Type::Move;
                position();
            } else if (action == "release") {
                ev.type = ScriptEvent::Type::Release;
                if (!v.is_null()) position();
            } else if (action == "key") {
                ev.type = ScriptEvent::Type::Key;
                ev.key = v.get<std::string>();
                if (ev.key != "back") throw InputError(at + ": unknown key \"" + ev.key + "\" (only \"back\")");
            } else if (action == "dump" || action == "screenshot") {
                ev.type = action == "dump" ? ScriptEvent::Type::Dump : ScriptEvent::Type::Screenshot;
                ev.file = v.get<std::string>();
                if (ev.file.empty()) throw InputError(at + ": \"" + action + "\" needs a file name");
            } else if (action == "reachability") {
                ev.type = ScriptEvent::Type::Reachability;
                if (!v.is_boolean()) throw InputError(at + ": \"reachability\" is true or false");
                ev.value = v;
            } else {
                ev.type = ScriptEvent::Type::Ads;
                ev.value = v;
            }
        } catch (const nlohmann::json::exception&) {
            throw InputError(at + ": bad value for \"" + action + "\"");
        }
        out.push_back(std::move(ev));
    }
    return out;
}

std::vector<ScriptEvent> parse_input_script(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InputError(file.string() + ": cannot open the input script");
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw InputError(file.string() + ": not valid JSON near byte " + std::to_string(e.byte));
    }
    return parse_input_script(j, file.string());
}

}  // namespace candy
