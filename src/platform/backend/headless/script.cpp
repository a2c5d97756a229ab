// Input scripts: a JSON array of timed events.
//
//   [{"at": 2.0, "tap": [0.04, 0.29]},
//    {"at": 9.0, "press": [1.89, -0.18]}, {"at": 9.1, "move": [0.0, 0.5]},
//    {"at": 9.5, "release": [0.0, 0.5]},
//    {"frame": 700, "key": "back", "hold": 0.05},
//    {"at": 15.0, "dump": "state.json"}, {"at": 15.0, "screenshot": "kitchen.png"},
//    {"at": 16.0, "reachability": false}, {"at": 16.0, "ads": {...}},
//    {"at": 17.0, "gate": "answer"}]   the grown-up gate: "answer", "wrong", "close" or digits (42)
//
// Positions are world units unless the event says "screen": true (pixels, top-left origin).
// A tap, press, move or release with "finger": N is a touch of that finger instead of the
// pointer, so two fingers can tap at once: [{"at": 2, "tap": [0, 0], "finger": 1},
// {"at": 2, "tap": [1, 1], "finger": 2}].
#include "platform/backend/headless/headless.hpp"

#include "platform/runtime/json_file.hpp"
#include "platform/runtime/math_json.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace candy {

namespace {

const std::set<std::string> kActions = {"tap",  "press",      "move",         "release", "key",
                                        "dump", "screenshot", "reachability", "ads",     "gate"};

// Bounds far past any real script: a day of game time, a day of frames at 60 a second, an
// hour's hold, and positions a million units (or pixels) out.
constexpr double kLastSecond = 86400;
constexpr long long kLastFrame = 86400LL * 60;
constexpr double kLongestHold = 3600;
constexpr float kFarthest = 1e6f;
constexpr long long kMostFingers = 99;  // far past any hand

}  // namespace

std::vector<ScriptEvent> parse_input_script(const JsonDoc& doc)
{
    const nlohmann::json& events = doc.root();
    if (!events.is_array()) doc.fail(events, "expected a JSON array of events");
    std::vector<ScriptEvent> out;
    out.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        const std::string path = "event " + std::to_string(i);
        if (!e.is_object()) doc.fail(e, path + ": expected an object, got " + json_shown(e));
        JsonFields f(doc, e, path);
        ScriptEvent ev;
        std::string action;
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!kActions.count(it.key())) continue;
            if (!action.empty())
                f.fail(it.key(), "has both \"" + action + "\" and \"" + it.key() + "\"");
            action = it.key();
        }
        if (action.empty())
            doc.fail(e, path +
                            ": needs one of tap, press, move, release, key, dump, screenshot, "
                            "reachability, ads, gate");
        const nlohmann::json* at = f.find("at");
        const nlohmann::json* frame = f.find("frame");
        if ((at != nullptr) == (frame != nullptr))
            doc.fail(e, path + ": needs exactly one of \"at\" (seconds) or \"frame\"");
        if (at)
            ev.at = f.number("at", 0, 0, kLastSecond);
        else
            ev.frame = static_cast<std::uint64_t>(f.integer("frame", 0, 0, kLastFrame));
        ev.hold = static_cast<float>(f.number("hold", ev.hold, 0, kLongestHold));
        ev.screen = f.boolean("screen", false);
        if (f.find("finger")) {
            if (action != "tap" && action != "press" && action != "move" && action != "release")
                f.fail("finger", "belongs to a tap, press, move or release");
            ev.finger = static_cast<int>(f.integer("finger", 0, 0, kMostFingers));
        }
        const nlohmann::json& v = *f.find(action);
        auto position = [&] {
            try {
                ev.position = json_vec2(v, -kFarthest, kFarthest);
            } catch (const JsonValueError& err) {
                f.fail(action, err.what());
            }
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
            ev.key = f.string("key", "");
            if (ev.key != "back") f.fail("key", "unknown key \"" + ev.key + "\" (only \"back\")");
        } else if (action == "dump" || action == "screenshot") {
            ev.type = action == "dump" ? ScriptEvent::Type::Dump : ScriptEvent::Type::Screenshot;
            ev.file = f.string(action, "");
            if (ev.file.empty()) f.fail(action, "needs a file name");
        } else if (action == "reachability") {
            ev.type = ScriptEvent::Type::Reachability;
            ev.value = std::make_shared<const nlohmann::json>(f.boolean("reachability", true));
        } else if (action == "gate") {
            ev.type = ScriptEvent::Type::Gate;
            bool word = v.is_string() && (v == "answer" || v == "wrong" || v == "close");
            bool digits = v.is_number_integer() && v.get<long long>() >= 0;
            if (!word && !digits)
                f.fail(action, "is \"answer\", \"wrong\", \"close\" or a number to type");
            ev.value = std::make_shared<const nlohmann::json>(v);
        } else {
            ev.type = ScriptEvent::Type::Ads;
            ev.value = std::make_shared<const nlohmann::json>(v);
        }
        f.done();
        out.push_back(std::move(ev));
    }
    return out;
}

std::vector<ScriptEvent> parse_input_script(const nlohmann::json& events, const std::string& where)
{
    return parse_input_script(JsonDoc::parse(events.dump(), where));
}

std::vector<ScriptEvent> parse_input_script(const std::filesystem::path& file)
{
    // A recorded playthrough is long; sixteen megabytes are hours of it.
    return parse_input_script(JsonDoc::read_file(file, {.max_bytes = std::size_t{16} << 20}));
}

}  // namespace candy
