// The sound bank's JSON read into clips, with errors that name the file and the place.
//
// [SECTION] Limits           how much a recipe may ask for, and the reader's checks of a value
// [SECTION] Voices           an instrument: its wave, envelope, filter, vibrato, tremolo, slide
// [SECTION] Notes            a note line, "C5 E5:0.5 G5+C6:2 r:1 x", into events
// [SECTION] Clips            a clip's layers (note lines and patterns, or one sound repeated),
//                            its length, and the work of rendering it
// [SECTION] The bank         every instrument and clip, within what a phone can hold

#include "platform/audio/synth_recipe.hpp"

#include "platform/runtime/json_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

namespace candy::audio::synth_detail {

using nlohmann::json;

namespace {

// [SECTION] Limits

// Far past what the game's recipes use, and short enough that rendering one clip takes
// well under a frame's worth of waiting per second of it.
constexpr std::size_t kMaxClips = 500;
constexpr std::size_t kMaxInstruments = 200;
constexpr std::size_t kMaxLayers = 64;
constexpr std::size_t kMaxHarmonics = 64;
constexpr std::size_t kMaxEvents = 4000;
constexpr float kMaxClipSeconds = 120;
// Seconds of voices summed over a clip's events: the work of rendering it (the music, the
// biggest clip, is some 235; 600 render in about half a second).
constexpr float kMaxVoiceSeconds = 600;
// The whole bank: ten minutes of sound is 50 MB rendered, and its voices a few seconds' work.
constexpr float kMaxBankSeconds = 600;
constexpr float kMaxBankVoiceSeconds = 2000;

class Reader {
public:
    using Kit = std::map<std::string, std::shared_ptr<const Voice>>;

    explicit Reader(const JsonDoc& doc) : doc_(doc) {}

    [[noreturn]] void fail(const json& at, const std::string& where, const std::string& what) const
    {
        doc_.fail(at, where + ": " + what);
    }

    // Every key of `j` is one of `keys`.
    void keys(const json& j, const std::string& where,
              std::initializer_list<std::string_view> known) const
    {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                fail(*it, where, "unknown key \"" + it.key() + "\"");
    }

    float number(const json& j, const char* key, const std::string& where, float fallback,
                 float lo = -1e9f, float hi = 1e9f) const
    {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        try {
            return json_float(*it, lo, hi);
        } catch (const JsonValueError& e) {
            fail(*it, where + "." + key, e.what());
        }
    }

    bool boolean(const json& j, const char* key, const std::string& where, bool fallback) const
    {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        if (!it->is_boolean())
            fail(*it, where + "." + key, "expected true or false, got " + json_shown(*it));
        return it->get<bool>();
    }

    const json& object(const json& j, const char* key, const std::string& where) const
    {
        auto it = j.find(key);
        if (it == j.end()) fail(j, where, std::string("missing \"") + key + "\"");
        if (!it->is_object()) fail(*it, where + "." + key, "expected an object");
        return *it;
    }

    // [SECTION] Voices

    Voice voice(const json& j, const std::string& where) const
    {
        if (!j.is_object()) fail(j, where, "expected an instrument object");
        keys(j, where,
             {"wave", "harmonics", "env", "gain", "freq", "filter", "vibrato", "tremolo", "pitch",
              "density"});
        Voice v;
        if (auto it = j.find("wave"); it != j.end()) {
            const std::string w = it->is_string() ? it->get<std::string>() : "";
            if (w == "sine")
                v.wave = Wave::Sine;
            else if (w == "triangle")
                v.wave = Wave::Triangle;
            else if (w == "saw")
                v.wave = Wave::Saw;
            else if (w == "noise")
                v.wave = Wave::Noise;
            else if (w == "crackle")
                v.wave = Wave::Crackle;
            else
                fail(*it, where + ".wave", "expected sine, triangle, saw, noise or crackle");
        }
        if (auto it = j.find("harmonics"); it != j.end()) {
            if (!it->is_array() || it->empty() || it->size() > kMaxHarmonics)
                fail(*it, where + ".harmonics",
                     "expected 1 to " + std::to_string(kMaxHarmonics) + " numbers");
            v.harmonics.clear();
            for (const auto& h : *it) {
                try {
                    v.harmonics.push_back(json_float(h, -10, 10));
                } catch (const JsonValueError& e) {
                    fail(h, where + ".harmonics", e.what());
                }
            }
        }
        if (auto it = j.find("env"); it != j.end()) {
            if (!it->is_object()) fail(*it, where + ".env", "expected an object");
            const std::string w = where + ".env";
            keys(*it, w, {"attack", "decay", "sustain", "release"});
            v.env.attack = number(*it, "attack", w, v.env.attack, 0, 30);
            v.env.decay = number(*it, "decay", w, v.env.decay, 0, 30);
            v.env.sustain = number(*it, "sustain", w, v.env.sustain, 0, 1);
            v.env.release = number(*it, "release", w, v.env.release, 0, 30);
        }
        v.gain = number(j, "gain", where, v.gain, 0, 10);
        v.freq = number(j, "freq", where, v.freq, 1, 20000);
        if (auto it = j.find("filter"); it != j.end()) {
            const std::string w = where + ".filter";
            if (!it->is_object()) fail(*it, w, "expected an object");
            keys(*it, w, {"type", "freq", "freq_end", "q"});
            auto type = it->find("type");
            const std::string t =
                type != it->end() && type->is_string() ? type->get<std::string>() : "";
            if (t == "lowpass")
                v.filter = FilterType::Lowpass;
            else if (t == "highpass")
                v.filter = FilterType::Highpass;
            else if (t == "bandpass")
                v.filter = FilterType::Bandpass;
            else
                fail(type != it->end() ? *type : *it, w + ".type",
                     "expected lowpass, highpass or bandpass");
            v.filter_freq = number(*it, "freq", w, v.filter_freq, 10, 20000);
            v.filter_end = number(*it, "freq_end", w, 0, 0, 20000);
            v.filter_q = number(*it, "q", w, v.filter_q, 0.1f, 30);
        }
        if (auto it = j.find("vibrato"); it != j.end()) {
            if (!it->is_object()) fail(*it, where + ".vibrato", "expected an object");
            keys(*it, where + ".vibrato", {"rate", "depth"});
            v.vibrato_rate = number(*it, "rate", where + ".vibrato", 0, 0, 50);
            v.vibrato_depth = number(*it, "depth", where + ".vibrato", 0, 0, 12);
        }
        if (auto it = j.find("tremolo"); it != j.end()) {
            if (!it->is_object()) fail(*it, where + ".tremolo", "expected an object");
            keys(*it, where + ".tremolo", {"rate", "depth"});
            v.tremolo_rate = number(*it, "rate", where + ".tremolo", 0, 0, 100);
            v.tremolo_depth = number(*it, "depth", where + ".tremolo", 0, 0, 1);
        }
        if (auto it = j.find("pitch"); it != j.end()) {
            if (!it->is_object()) fail(*it, where + ".pitch", "expected an object");
            keys(*it, where + ".pitch", {"from", "time"});
            v.pitch_from = number(*it, "from", where + ".pitch", 1, 0.05f, 20);
            v.pitch_time = number(*it, "time", where + ".pitch", 0, 0, 10);
        }
        v.density = number(j, "density", where, v.density, 0.1f, 20000);
        return v;
    }

    // [SECTION] Notes

    // "C5", "F#4", "Bb3" -> Hz; "x" -> the voice's own pitch.
    float pitch(const std::string& token, const json& at, const std::string& where,
                const Voice& v) const
    {
        if (token == "x") return v.freq;
        static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
        if (token.size() < 2 || token[0] < 'A' || token[0] > 'G') {
            fail(at, where, "bad note \"" + token + "\" (expected e.g. C5, F#4, Bb3, x or r)");
        }
        int semi = kSemis[token[0] - 'A'];
        size_t i = 1;
        if (token[i] == '#')
            ++semi, ++i;
        else if (token[i] == 'b')
            --semi, ++i;
        if (i + 1 != token.size() || token[i] < '0' || token[i] > '8') {
            fail(at, where, "bad note \"" + token + "\" (expected e.g. C5, F#4, Bb3, x or r)");
        }
        const int midi = 12 * (token[i] - '0' + 1) + semi;
        return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
    }

    // A note line: "C5 E5:0.5 G5+C6:2 r:1 x" (pitch or chord, ':' beats, default one beat).
    // Returns the line's length in beats.
    float notes(const json& at, const std::string& where, float start_beat, float beat,
                float legato, float gain, const std::shared_ptr<const Voice>& voice,
                std::vector<Event>& out) const
    {
        // Split by hand: a string stream per line was most of the time the bank took to read.
        const std::string line = at.get<std::string>();
        auto blank = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
        float b = 0;
        for (std::size_t from = 0;;) {
            while (from < line.size() && blank(line[from])) ++from;
            if (from >= line.size()) break;
            std::size_t to = from;
            while (to < line.size() && !blank(line[to])) ++to;
            const std::string tok = line.substr(from, to - from);
            from = to;
            float beats = 1;
            std::string head = tok;
            if (auto colon = tok.find(':'); colon != std::string::npos) {
                head = tok.substr(0, colon);
                const std::string len = tok.substr(colon + 1);
                char* end = nullptr;
                beats = std::strtof(len.c_str(), &end);
                if (len.empty() || *end != '\0' || !(beats > 0)) {
                    fail(at, where, "bad length in \"" + tok + "\"");
                }
            }
            if (head != "r") {
                size_t pos = 0;
                while (pos <= head.size()) {
                    const size_t plus = head.find('+', pos);
                    const std::string p = head.substr(pos, plus - pos);
                    Event e;
                    e.at = (start_beat + b) * beat;
                    e.length = beats * beat * legato;
                    e.freq = pitch(p, at, where, *voice);
                    e.gain = gain;
                    e.voice = voice;
                    e.seed = static_cast<uint32_t>(out.size() * 2654435761u + 12345u);
                    if (out.size() >= kMaxEvents)
                        fail(at, where,
                             "more than " + std::to_string(kMaxEvents) + " notes in the clip");
                    out.push_back(e);
                    if (plus == std::string::npos) break;
                    pos = plus + 1;
                }
            }
            b += beats;
        }
        return b;
    }

    // [SECTION] Clips

    std::shared_ptr<const Voice> layer_voice(const json& layer, const std::string& where,
                                             const Kit& kit) const
    {
        auto it = layer.find("voice");
        if (it == layer.end()) fail(layer, where, "missing \"voice\"");
        if (it->is_string()) {
            auto found = kit.find(it->get<std::string>());
            if (found == kit.end()) {
                fail(*it, where + ".voice",
                     "unknown instrument \"" + it->get<std::string>() + "\"");
            }
            return found->second;
        }
        return std::make_shared<const Voice>(voice(*it, where + ".voice"));
    }

    // A clip: its layers' events, then its length, and the work of rendering it checked.
    Clip clip(const std::string& name, const json& j, const Kit& kit) const
    {
        const std::string where = "clips." + name;
        if (!j.is_object()) fail(j, where, "expected an object");
        keys(j, where, {"loop", "crossfade", "peak", "length", "tempo", "layers", "patterns"});
        Clip c;
        c.name = name;
        c.loop = boolean(j, "loop", where, false);
        c.crossfade = number(j, "crossfade", where, 0, 0, 5);
        c.peak = number(j, "peak", where, 0.5f, 0.01f, 0.98f);
        const float explicit_length = number(j, "length", where, 0, 0, kMaxClipSeconds);
        const float tempo = number(j, "tempo", where, 120, 20, 400);
        auto layers = j.find("layers");
        if (layers == j.end() || !layers->is_array() || layers->empty() ||
            layers->size() > kMaxLayers) {
            fail(layers == j.end() ? j : *layers, where,
                 "expected \"layers\": 1 to " + std::to_string(kMaxLayers) + " layers");
        }
        ClipRead r{.where = where, .beat = 60.0f / tempo, .kit = kit, .clip = c};
        if (auto p = j.find("patterns"); p != j.end()) {
            if (!p->is_object()) fail(*p, where + ".patterns", "expected an object");
            r.patterns = &*p;
        }
        for (size_t li = 0; li < layers->size(); ++li) layer((*layers)[li], li, r);
        settle_length(j, explicit_length, r);
        count_work(j, r);
        return c;
    }

    float work() const { return work_; }

private:
    // What a clip's layers share while they are read.
    struct ClipRead {
        const std::string& where;
        float beat = 0.5f;  // seconds
        const json* patterns = nullptr;
        const Kit& kit;
        Clip& clip;
        // layers that reach "to the end" are filled in once the clip's length is known
        std::vector<size_t> open_ended;
        float end = 0;       // where the last note or sound ends
        float tail_end = 0;  // ... and where its release has died away
    };

    // One layer: a line of notes and patterns, or one sound (repeated, perhaps).
    void layer(const json& layer, size_t li, ClipRead& r) const
    {
        const std::string lw = r.where + ".layers[" + std::to_string(li) + "]";
        if (!layer.is_object()) fail(layer, lw, "expected an object");
        keys(layer, lw,
             {"voice", "gain", "at", "notes", "sequence", "legato", "length", "note", "freq",
              "freq_end", "seed", "repeat"});
        auto voice_ptr = layer_voice(layer, lw, r.kit);
        const float gain = number(layer, "gain", lw, 1, 0, 10);
        const float at = number(layer, "at", lw, 0, 0, 600);
        const size_t first = r.clip.events.size();
        if (layer.contains("notes") || layer.contains("sequence"))
            r.end = std::max(r.end, note_layer(layer, lw, at, gain, voice_ptr, r));
        else
            sound_layer(layer, lw, li, at, gain, voice_ptr, r);
        for (size_t k = first; k < r.clip.events.size(); ++k) {
            const Event& e = r.clip.events[k];
            const float len = std::max(0.0f, e.length);
            r.end = std::max(r.end, e.at + len);
            r.tail_end = std::max(r.tail_end, e.at + len + e.voice->env.release);
        }
    }

    // A layer's "notes" and then its "sequence" of patterns; returns where it ends, in seconds.
    float note_layer(const json& layer, const std::string& lw, float at, float gain,
                     const std::shared_ptr<const Voice>& voice, ClipRead& r) const
    {
        const float legato = number(layer, "legato", lw, 0.92f, 0.05f, 4);
        float b = at / r.beat;
        if (auto n = layer.find("notes"); n != layer.end()) {
            if (!n->is_string()) fail(*n, lw + ".notes", "expected a note line");
            b += notes(*n, lw + ".notes", b, r.beat, legato, gain, voice, r.clip.events);
        }
        if (auto sq = layer.find("sequence"); sq != layer.end()) {
            if (!sq->is_array()) fail(*sq, lw + ".sequence", "expected pattern names");
            for (size_t si = 0; si < sq->size(); ++si) {
                const std::string sw = lw + ".sequence[" + std::to_string(si) + "]";
                const auto [pname, times] = pattern_call((*sq)[si], sw, r);
                for (int t = 0; t < times; ++t) {
                    b += notes((*r.patterns)[pname], r.where + ".patterns." + pname, b, r.beat,
                               legato, gain, voice, r.clip.events);
                }
            }
        }
        return b * r.beat;
    }

    // A sequence's entry, "name" or "name*3": the pattern and how many times it plays.
    std::pair<std::string, int> pattern_call(const json& entry, const std::string& sw,
                                             const ClipRead& r) const
    {
        if (!entry.is_string()) fail(entry, sw, "expected a pattern name");
        std::string pname = entry.get<std::string>();
        int times = 1;
        if (auto star = pname.find('*'); star != std::string::npos) {
            const std::string count = pname.substr(star + 1);
            times = count.size() >= 1 && count.size() <= 3 &&
                            count.find_first_not_of("0123456789") == std::string::npos
                        ? std::stoi(count)
                        : 0;
            pname = pname.substr(0, star);
            if (times < 1 || times > 999) fail(entry, sw, "bad repeat count");
        }
        if (!r.patterns || !r.patterns->contains(pname) || !(*r.patterns)[pname].is_string()) {
            fail(entry, sw, "unknown pattern \"" + pname + "\"");
        }
        return {pname, times};
    }

    // How a sound layer repeats: `count` sounds `every` seconds, each moved, detuned and
    // softened by up to its jitters.
    struct Repeat {
        int count = 1;
        float every = 0, jitter = 0, pitch_jitter = 0, gain_jitter = 0;
    };

    Repeat repeat(const json& layer, const std::string& lw, std::size_t events_so_far) const
    {
        Repeat rep;
        auto r = layer.find("repeat");
        if (r == layer.end()) return rep;
        const std::string rw = lw + ".repeat";
        if (!r->is_object()) fail(*r, rw, "expected an object");
        keys(*r, rw, {"count", "every", "jitter", "pitch_jitter", "gain_jitter"});
        if (auto n = r->find("count"); n != r->end()) {
            try {
                rep.count = json_int(*n, 1, static_cast<int>(kMaxEvents));
            } catch (const JsonValueError& e) {
                fail(*n, rw + ".count", e.what());
            }
        }
        if (events_so_far + static_cast<std::size_t>(rep.count) > kMaxEvents)
            fail(*r, rw, "more than " + std::to_string(kMaxEvents) + " sounds in the clip");
        rep.every = number(*r, "every", rw, 0, 0, 600);
        rep.jitter = number(*r, "jitter", rw, 0, 0, 600);
        rep.pitch_jitter = number(*r, "pitch_jitter", rw, 0, 0, 24);
        rep.gain_jitter = number(*r, "gain_jitter", rw, 0, 0, 1);
        return rep;
    }

    // A layer of one sound at `at`, at its note or frequency, repeated as its "repeat" says.
    void sound_layer(const json& layer, const std::string& lw, size_t li, float at, float gain,
                     const std::shared_ptr<const Voice>& voice, ClipRead& r) const
    {
        const size_t first = r.clip.events.size();
        Event e;
        e.at = at;
        e.length = number(layer, "length", lw, -1, -1, kMaxClipSeconds);
        e.freq = voice->freq;
        if (auto n = layer.find("note"); n != layer.end()) {
            if (!n->is_string()) fail(*n, lw + ".note", "expected a note such as C5");
            e.freq = pitch(n->get<std::string>(), *n, lw + ".note", *voice);
        }
        e.freq = number(layer, "freq", lw, e.freq, 1, 20000);
        e.freq_end = number(layer, "freq_end", lw, 0, 0, 20000);
        e.gain = gain;
        e.voice = voice;
        e.seed =
            static_cast<uint32_t>(number(layer, "seed", lw, float(li + 1), 0, 1e6f)) * 747796405u +
            2891336453u;
        const Repeat rep = repeat(layer, lw, r.clip.events.size());
        uint32_t rnd = e.seed | 1u;
        auto next = [&rnd]() {  // 0..1, reproducible
            rnd ^= rnd << 13;
            rnd ^= rnd >> 17;
            rnd ^= rnd << 5;
            return (rnd & 0xFFFFFF) / float(0xFFFFFF);
        };
        for (int k = 0; k < rep.count; ++k) {
            Event ek = e;
            ek.at = at + k * rep.every + (rep.jitter > 0 ? next() * rep.jitter : 0);
            ek.seed = e.seed + static_cast<uint32_t>(k) * 2246822519u;
            if (rep.pitch_jitter > 0) {
                const float st = (next() * 2 - 1) * rep.pitch_jitter;
                ek.freq *= std::pow(2.0f, st / 12.0f);
                if (ek.freq_end > 0) ek.freq_end *= std::pow(2.0f, st / 12.0f);
            }
            if (rep.gain_jitter > 0) ek.gain *= 1 - next() * rep.gain_jitter;
            r.clip.events.push_back(ek);
        }
        if (e.length < 0) r.open_ended.push_back(first);
    }

    // The clip's length (a loop's, or a one-shot's with its tails), and the layers without a
    // length made to last it.
    void settle_length(const json& j, float explicit_length, ClipRead& r) const
    {
        Clip& c = r.clip;
        if (c.loop) {
            c.length = explicit_length > 0 ? explicit_length : r.end;
            if (c.length <= 0) fail(j, r.where, "a loop needs a \"length\" or notes");
        } else {
            c.length = explicit_length > 0 ? explicit_length : r.tail_end;
        }
        // a layer without a length lasts the whole clip (and through the loop's seam)
        for (size_t first : r.open_ended) {
            for (size_t k = first; k < c.events.size() && c.events[k].length < 0; ++k) {
                c.events[k].length = c.length + c.crossfade - c.events[k].at;
            }
        }
        if (!c.loop && explicit_length <= 0) {
            float t = 0;
            for (const Event& e : c.events) t = std::max(t, e.at + e.length + e.voice->env.release);
            c.length = t;
        }
        if (c.length <= 0) fail(j, r.where, "the clip is empty");
        if (!(c.length <= kMaxClipSeconds))
            fail(j, r.where,
                 "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds");
    }

    // The seconds of voices the clip sums, within what one clip and the bank may take.
    void count_work(const json& j, const ClipRead& r) const
    {
        float work = 0;
        for (const Event& e : r.clip.events)
            work += std::max(0.0f, e.length) + e.voice->env.release;
        if (!(work <= kMaxVoiceSeconds))
            fail(j, r.where,
                 "its sounds add up to " + std::to_string(static_cast<long long>(work)) +
                     " seconds, more than " + std::to_string(static_cast<int>(kMaxVoiceSeconds)));
        work_ += work;
    }

    const JsonDoc& doc_;
    mutable float work_ = 0;  // voice-seconds of every clip read so far
};

}  // namespace

// [SECTION] The bank

std::map<std::string, std::shared_ptr<const Clip>> read_clips(const JsonDoc& doc)
{
    Reader r(doc);
    const json& top = doc.root();
    if (!top.is_object()) r.fail(top, "top level", "expected an object");
    r.keys(top, "top level", {"about", "instruments", "clips"});
    std::map<std::string, std::shared_ptr<const Voice>> kit;
    if (auto it = top.find("instruments"); it != top.end()) {
        if (!it->is_object()) r.fail(*it, "instruments", "expected an object");
        if (it->size() > kMaxInstruments)
            r.fail(*it, "instruments", "more than " + std::to_string(kMaxInstruments));
        for (auto& [name, def] : it->items()) {
            kit[name] = std::make_shared<const Voice>(r.voice(def, "instruments." + name));
        }
    }
    const json& clips = r.object(top, "clips", "top level");
    if (clips.size() > kMaxClips) r.fail(clips, "clips", "more than " + std::to_string(kMaxClips));
    std::map<std::string, std::shared_ptr<const Clip>> read;
    float seconds = 0;
    for (auto& [name, def] : clips.items()) {
        auto c = std::make_shared<const Clip>(r.clip(name, def, kit));
        seconds += c->length;
        read[name] = std::move(c);
    }
    // Every clip is kept once rendered: the whole bank must fit a phone's memory and the time
    // the first plays take.
    if (seconds > kMaxBankSeconds)
        r.fail(clips, "clips",
               "together " + std::to_string(static_cast<long long>(seconds)) +
                   " seconds long, more than " + std::to_string(static_cast<int>(kMaxBankSeconds)));
    if (r.work() > kMaxBankVoiceSeconds)
        r.fail(clips, "clips",
               "their sounds add up to " + std::to_string(static_cast<long long>(r.work())) +
                   " seconds, more than " + std::to_string(static_cast<int>(kMaxBankVoiceSeconds)));
    return read;
}

}  // namespace candy::audio::synth_detail
