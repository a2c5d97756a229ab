/*
 * Turns the parsed ad settings into a Config, starting from the struct's defaults and overwriting
 * what the keys present say. read_config hands the document to a ConfigReader, whose parse walks
 * the top-level keys and passes each ad kind's object on to read_kind. A wrong type, a number out
 * of range or an unknown key ends the reading at once, so the caller gets a complete Config or
 * none. The reader keeps a reference to the document, which must outlive it.
 */
#include "platform/ads/simulation/config.hpp"

#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace candy::ads::sim {

namespace {

// The longest wait a setting takes: an hour is already a network that never answers.
constexpr double kLongestSeconds = 3600;

class ConfigReader {
public:
    explicit ConfigReader(const JsonDoc& doc) : doc_(doc) {}

    // Callers count on this not returning: after a failed check they have no other way out and
    // would go on to use the value.
    [[noreturn]] void bad(const nlohmann::json& v, const std::string& key,
                          const std::string& what) const
    {
        doc_.fail(v, key + ": " + what);
    }

    double seconds(const nlohmann::json& v, const std::string& key) const
    {
        // The test is !(x >= 0) rather than x < 0 so that a NaN, which fails both comparisons, is
        // refused too. 0 and 3600 themselves pass.
        if (!v.is_number() || v.is_boolean() || !(v.get<double>() >= 0) ||
            v.get<double>() > kLongestSeconds)
            bad(v, key, "must be a number of seconds from 0 to 3600, not " + json_shown(v));
        return v.get<double>();
    }

    bool boolean(const nlohmann::json& v, const std::string& key) const
    {
        if (!v.is_boolean()) bad(v, key, "must be true or false, not " + json_shown(v));
        return v.get<bool>();
    }

    // The key is the dotted path so far, such as "primary.banner"; a bad latency in it is then
    // reported as "primary.banner.latency".
    void read_kind(KindConfig& k, const nlohmann::json& j, const std::string& key) const
    {
        if (!j.is_object()) bad(j, key, "must be an object");
        for (auto& [name, v] : j.items()) {
            std::string where = key + "." + name;
            if (name == "latency") {
                // An explicit null stores no latency, so the load waits to be settled; leaving the
                // key out keeps the default of 1 second.
                k.latency = v.is_null() ? std::nullopt : std::optional<double>(seconds(v, where));
            } else if (name == "fill") {
                // All three forms end as a chance: true is 1.0, false is 0.0, and 0.25 stays one
                // fill in four.
                if (v.is_boolean()) {
                    k.fill = v.get<bool>() ? 1.0 : 0.0;
                } else if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1) {
                    k.fill = v.get<double>();
                } else {
                    bad(v, where, "must be true, false or a chance from 0 to 1");
                }
            } else if (name == "message") {
                if (!v.is_string()) bad(v, where, "must be a text");
                k.message = v.get<std::string>();
            } else if (name != "showable" || key != "video") {
                // "showable" passes here under "video" alone, because parse reads it itself;
                // "primary.banner.showable" is refused.
                bad(v, where, "is not a setting (latency, fill, message)");
            }
        }
    }

    Config parse() const
    {
        const nlohmann::json& j = doc_.root();
        Config c;
        // Even null: a file that says nothing is not meant; "{}" is no settings.
        if (!j.is_object())
            doc_.fail(j, "must be a JSON object of ad settings, not " + json_shown(j));
        // Kept aside until all keys are read, so that it wins over a kind's own latency: with
        // manual true and a banner latency of 2, the banner still ends with none.
        bool manual = false;
        for (auto& [name, v] : j.items()) {
            if (name == "seed") {
                try {
                    // The upper bound is the largest 32-bit value, so the cast loses nothing.
                    c.seed = static_cast<std::uint32_t>(json_integer(v, 0, 0xFFFFFFFFLL));
                } catch (const JsonValueError& e) {
                    bad(v, name, e.what());
                }
            } else if (name == "reachable") {
                c.reachable = boolean(v, name);
            } else if (name == "manual") {
                manual = boolean(v, name);
            } else if (name == "primary" || name == "secondary") {
                if (!v.is_object()) bad(v, name, "must be an object");
                // The offsets rely on the order of AdKind, primary kinds at 0 to 2 and secondary
                // at 3 to 5: "secondary.rewarded" lands at 3 + 2 = 5. Reordering the enum or the
                // names below would put settings on the wrong kind.
                int base = name == "primary" ? 0 : 3;
                for (auto& [kind, kv] : v.items()) {
                    static const char* kinds[] = {"banner", "interstitial", "rewarded"};
                    auto it = std::find(std::begin(kinds), std::end(kinds), kind);
                    if (it == std::end(kinds))
                        bad(kv, name + "." + kind,
                            "is not an ad kind (banner, interstitial, rewarded)");
                    read_kind(c.kinds[base + (it - std::begin(kinds))], kv, name + "." + kind);
                }
            } else if (name == "video") {
                read_kind(c.kinds[index(AdKind::Video)], v, name);
                if (v.contains("showable"))
                    c.video_showable = boolean(v["showable"], "video.showable");
            } else if (name == "close_button") {
                c.close_button = seconds(v, name);
            } else if (name == "video_seconds") {
                c.video_seconds = seconds(v, name);
            } else if (name == "close_after") {
                c.close_after =
                    v.is_null() ? std::nullopt : std::optional<double>(seconds(v, name));
            } else if (name == "reward") {
                JsonFields f(doc_, v, name);
                c.reward_type = f.string("type", c.reward_type);
                c.reward_amount =
                    f.number("amount", c.reward_amount, 0, std::numeric_limits<double>::max());
                f.done();
            } else {
                bad(v, name, "is not a setting");
            }
        }
        if (manual)
            for (auto& k : c.kinds) k.latency = std::nullopt;
        return c;
    }

private:
    const JsonDoc& doc_;
};

}  // namespace

Config read_config(const JsonDoc& doc)
{
    return ConfigReader(doc).parse();
}

}  // namespace candy::ads::sim
