// The synthesiser behind SoundBank.
//
// A clip is a list of layers; every layer becomes timed events, and every event is one voice
// (an oscillator or a noise source, shaped by an envelope, an optional filter, glide,
// vibrato and tremolo) mixed into the clip. The whole clip is then scaled so its loudest
// sample sits at the clip's "peak", which is how the levels of the game are balanced in one
// file. Noise is seeded per event, so a clip renders to the same samples every time.
//
// [SECTION] definitions   what the JSON turns into
// [SECTION] reading       JSON -> definitions, with errors that name the place
// [SECTION] rendering     definitions -> samples
// [SECTION] SoundBank

#include "platform/audio/synth.hpp"

#include "platform/runtime/json_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace candy::audio {

using nlohmann::json;

// [SECTION] definitions

namespace synth_detail {

enum class Wave { Sine, Triangle, Saw, Noise, Crackle };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.8f;
    float release = 0.05f;
};

struct Voice {
    Wave wave = Wave::Sine;
    std::vector<float> harmonics{1.0f};  // amplitude of partial k+1, for the pitched waves
    Envelope env;
    float gain = 1.0f;
    float freq = 440.0f;  // what an "x" note plays (noise: unused, the filter shapes it)
    FilterType filter = FilterType::None;
    float filter_freq = 1000.0f;
    float filter_end = 0.0f;  // > 0: the filter slides there over the event
    float filter_q = 0.707f;
    float vibrato_rate = 0.0f;
    float vibrato_depth = 0.0f;  // semitones
    float pitch_from = 1.0f;     // start at this multiple of the pitch...
    float pitch_time = 0.0f;     // ...and slide to it over this many seconds
    float tremolo_rate = 0.0f;
    float tremolo_depth = 0.0f;
    float density = 40.0f;  // crackle: grains a second
};

struct Event {
    float at = 0;
    float length = 0;
    float freq = 440;
    float freq_end = 0;  // > 0: glide to this over the event
    float gain = 1;
    uint32_t seed = 1;
    std::shared_ptr<const Voice> voice;
};

struct Clip {
    std::string name;
    float length = 0;  // the loop's length, or the one-shot's length with its tails
    bool loop = false;
    float crossfade = 0;  // loops: 0 = tails wrap to the start; > 0 = blend the seam
    float peak = 0.5f;    // loudest sample as a share of full scale
    std::vector<Event> events;
};

}  // namespace synth_detail

using synth_detail::Clip;
using synth_detail::Envelope;
using synth_detail::Event;
using synth_detail::FilterType;
using synth_detail::Voice;
using synth_detail::Wave;

namespace {

// [SECTION] reading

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

    std::shared_ptr<const Voice> layer_voice(
        const json& layer, const std::string& where,
        const std::map<std::string, std::shared_ptr<const Voice>>& kit) const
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

    Clip clip(const std::string& name, const json& j,
              const std::map<std::string, std::shared_ptr<const Voice>>& kit) const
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
        const float beat = 60.0f / tempo;
        auto layers = j.find("layers");
        if (layers == j.end() || !layers->is_array() || layers->empty() ||
            layers->size() > kMaxLayers) {
            fail(layers == j.end() ? j : *layers, where,
                 "expected \"layers\": 1 to " + std::to_string(kMaxLayers) + " layers");
        }
        const json* patterns = nullptr;
        if (auto p = j.find("patterns"); p != j.end()) {
            if (!p->is_object()) fail(*p, where + ".patterns", "expected an object");
            patterns = &*p;
        }
        // layers that reach "to the end" are filled in once the clip's length is known
        std::vector<size_t> open_ended;
        float end = 0, tail_end = 0;
        for (size_t li = 0; li < layers->size(); ++li) {
            const json& layer = (*layers)[li];
            const std::string lw = where + ".layers[" + std::to_string(li) + "]";
            if (!layer.is_object()) fail(layer, lw, "expected an object");
            keys(layer, lw,
                 {"voice", "gain", "at", "notes", "sequence", "legato", "length", "note", "freq",
                  "freq_end", "seed", "repeat"});
            auto voice_ptr = layer_voice(layer, lw, kit);
            const float gain = number(layer, "gain", lw, 1, 0, 10);
            const float at = number(layer, "at", lw, 0, 0, 600);
            const size_t first = c.events.size();
            if (layer.contains("notes") || layer.contains("sequence")) {
                const float legato = number(layer, "legato", lw, 0.92f, 0.05f, 4);
                float b = at / beat;
                if (auto n = layer.find("notes"); n != layer.end()) {
                    if (!n->is_string()) fail(*n, lw + ".notes", "expected a note line");
                    b += notes(*n, lw + ".notes", b, beat, legato, gain, voice_ptr, c.events);
                }
                if (auto sq = layer.find("sequence"); sq != layer.end()) {
                    if (!sq->is_array()) fail(*sq, lw + ".sequence", "expected pattern names");
                    for (size_t si = 0; si < sq->size(); ++si) {
                        const std::string sw = lw + ".sequence[" + std::to_string(si) + "]";
                        if (!(*sq)[si].is_string()) fail((*sq)[si], sw, "expected a pattern name");
                        std::string pname = (*sq)[si].get<std::string>();
                        int times = 1;
                        if (auto star = pname.find('*'); star != std::string::npos) {
                            const std::string count = pname.substr(star + 1);
                            times =
                                count.size() >= 1 && count.size() <= 3 &&
                                        count.find_first_not_of("0123456789") == std::string::npos
                                    ? std::stoi(count)
                                    : 0;
                            pname = pname.substr(0, star);
                            if (times < 1 || times > 999) fail((*sq)[si], sw, "bad repeat count");
                        }
                        if (!patterns || !patterns->contains(pname) ||
                            !(*patterns)[pname].is_string()) {
                            fail((*sq)[si], sw, "unknown pattern \"" + pname + "\"");
                        }
                        for (int t = 0; t < times; ++t) {
                            b += notes((*patterns)[pname], where + ".patterns." + pname, b, beat,
                                       legato, gain, voice_ptr, c.events);
                        }
                    }
                }
                end = std::max(end, b * beat);
            } else {
                Event e;
                e.at = at;
                e.length = number(layer, "length", lw, -1, -1, kMaxClipSeconds);
                e.freq = voice_ptr->freq;
                if (auto n = layer.find("note"); n != layer.end()) {
                    if (!n->is_string()) fail(*n, lw + ".note", "expected a note such as C5");
                    e.freq = pitch(n->get<std::string>(), *n, lw + ".note", *voice_ptr);
                }
                e.freq = number(layer, "freq", lw, e.freq, 1, 20000);
                e.freq_end = number(layer, "freq_end", lw, 0, 0, 20000);
                e.gain = gain;
                e.voice = voice_ptr;
                e.seed = static_cast<uint32_t>(number(layer, "seed", lw, float(li + 1), 0, 1e6f)) *
                             747796405u +
                         2891336453u;
                int count = 1;
                float every = 0, jitter = 0, pitch_jitter = 0, gain_jitter = 0;
                if (auto r = layer.find("repeat"); r != layer.end()) {
                    const std::string rw = lw + ".repeat";
                    if (!r->is_object()) fail(*r, rw, "expected an object");
                    keys(*r, rw, {"count", "every", "jitter", "pitch_jitter", "gain_jitter"});
                    if (auto n = r->find("count"); n != r->end()) {
                        try {
                            count = json_int(*n, 1, static_cast<int>(kMaxEvents));
                        } catch (const JsonValueError& e) {
                            fail(*n, rw + ".count", e.what());
                        }
                    }
                    if (c.events.size() + static_cast<std::size_t>(count) > kMaxEvents)
                        fail(*r, rw,
                             "more than " + std::to_string(kMaxEvents) + " sounds in the clip");
                    every = number(*r, "every", rw, 0, 0, 600);
                    jitter = number(*r, "jitter", rw, 0, 0, 600);
                    pitch_jitter = number(*r, "pitch_jitter", rw, 0, 0, 24);
                    gain_jitter = number(*r, "gain_jitter", rw, 0, 0, 1);
                }
                uint32_t rnd = e.seed | 1u;
                auto next = [&rnd]() {  // 0..1, reproducible
                    rnd ^= rnd << 13;
                    rnd ^= rnd >> 17;
                    rnd ^= rnd << 5;
                    return (rnd & 0xFFFFFF) / float(0xFFFFFF);
                };
                for (int k = 0; k < count; ++k) {
                    Event ek = e;
                    ek.at = at + k * every + (jitter > 0 ? next() * jitter : 0);
                    ek.seed = e.seed + static_cast<uint32_t>(k) * 2246822519u;
                    if (pitch_jitter > 0) {
                        const float st = (next() * 2 - 1) * pitch_jitter;
                        ek.freq *= std::pow(2.0f, st / 12.0f);
                        if (ek.freq_end > 0) ek.freq_end *= std::pow(2.0f, st / 12.0f);
                    }
                    if (gain_jitter > 0) ek.gain *= 1 - next() * gain_jitter;
                    c.events.push_back(ek);
                }
                if (e.length < 0) open_ended.push_back(first);
            }
            for (size_t k = first; k < c.events.size(); ++k) {
                const Event& e = c.events[k];
                const float len = std::max(0.0f, e.length);
                end = std::max(end, e.at + len);
                tail_end = std::max(tail_end, e.at + len + e.voice->env.release);
            }
        }
        if (c.loop) {
            c.length = explicit_length > 0 ? explicit_length : end;
            if (c.length <= 0) fail(j, where, "a loop needs a \"length\" or notes");
        } else {
            c.length = explicit_length > 0 ? explicit_length : tail_end;
        }
        // a layer without a length lasts the whole clip (and through the loop's seam)
        for (size_t first : open_ended) {
            for (size_t k = first; k < c.events.size() && c.events[k].length < 0; ++k) {
                c.events[k].length = c.length + c.crossfade - c.events[k].at;
            }
        }
        if (!c.loop && explicit_length <= 0) {
            float t = 0;
            for (const Event& e : c.events) t = std::max(t, e.at + e.length + e.voice->env.release);
            c.length = t;
        }
        if (c.length <= 0) fail(j, where, "the clip is empty");
        if (!(c.length <= kMaxClipSeconds))
            fail(j, where,
                 "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds");
        float work = 0;
        for (const Event& e : c.events) work += std::max(0.0f, e.length) + e.voice->env.release;
        if (!(work <= kMaxVoiceSeconds))
            fail(j, where,
                 "its sounds add up to " + std::to_string(static_cast<long long>(work)) +
                     " seconds, more than " + std::to_string(static_cast<int>(kMaxVoiceSeconds)));
        work_ += work;
        return c;
    }

    float work() const { return work_; }

private:
    const JsonDoc& doc_;
    mutable float work_ = 0;  // voice-seconds of every clip read so far
};

// [SECTION] rendering

constexpr float kTwoPi = 6.28318530718f;

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void set(FilterType type, float freq, float q, float rate)
    {
        freq = std::clamp(freq, 10.0f, rate * 0.45f);
        const float w = kTwoPi * freq / rate;
        const float cw = std::cos(w), alpha = std::sin(w) / (2 * q);
        float n0 = 1, n1 = 0, n2 = 0;
        const float d0 = 1 + alpha, d1 = -2 * cw, d2 = 1 - alpha;
        switch (type) {
            case FilterType::Lowpass:
                n0 = (1 - cw) / 2, n1 = 1 - cw, n2 = (1 - cw) / 2;
                break;
            case FilterType::Highpass:
                n0 = (1 + cw) / 2, n1 = -(1 + cw), n2 = (1 + cw) / 2;
                break;
            case FilterType::Bandpass:
                n0 = alpha, n1 = 0, n2 = -alpha;
                break;
            case FilterType::None:
                break;
        }
        b0 = n0 / d0, b1 = n1 / d0, b2 = n2 / d0, a1 = d1 / d0, a2 = d2 / d0;
    }
    float run(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

float envelope(const Envelope& env, float t, float length)
{
    auto held = [&env](float u) {
        if (u < env.attack) return u / env.attack;
        u -= env.attack;
        if (u < env.decay) return 1 - (1 - env.sustain) * (u / env.decay);
        return env.sustain;
    };
    if (t < length) return held(t);
    if (env.release <= 0) return 0.0f;
    const float u = (t - length) / env.release;
    // exponential-looking fall, so tails die away softly
    return u >= 1 ? 0.0f : held(length) * (1 - u) * (1 - u);
}

void render_event(const Event& e, float rate, std::vector<float>& out)
{
    const Voice& v = *e.voice;
    const int start = static_cast<int>(std::lround(e.at * rate));
    const int n = static_cast<int>((e.length + v.env.release) * rate);
    uint32_t rnd = e.seed | 1u;
    Biquad filter;
    const bool sweep = v.filter_end > 0;
    if (v.filter != FilterType::None) filter.set(v.filter, v.filter_freq, v.filter_q, rate);
    double phase = 0;
    float grain = 0;
    const float grain_fall = std::exp(-1.0f / (0.004f * rate));
    // partials are scaled by their total, so a voice stays near its gain whatever the recipe
    float hsum = 0;
    for (float h : v.harmonics) hsum += std::fabs(h);
    const float hnorm = hsum > 0 ? 1 / hsum : 1;
    const auto end = static_cast<std::size_t>(start) + static_cast<std::size_t>(n);
    if (end > out.size()) out.resize(end, 0.0f);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float env = envelope(v.env, t, e.length);
        if (env <= 0 && t >= e.length) break;
        float f = e.freq;
        if (e.freq_end > 0 && e.length > 0) {
            f = e.freq * std::pow(e.freq_end / e.freq, std::min(1.0f, t / e.length));
        }
        if (v.pitch_time > 0 && t < v.pitch_time) {
            f *= std::pow(v.pitch_from, 1 - t / v.pitch_time);
        }
        if (v.vibrato_depth > 0) {
            // vibrato eases in, as a player's would
            const float depth = v.vibrato_depth * std::min(1.0f, t / 0.25f);
            f *= std::pow(2.0f, depth * std::sin(kTwoPi * v.vibrato_rate * t) / 12.0f);
        }
        float s = 0;
        switch (v.wave) {
            case Wave::Sine:
            case Wave::Triangle:
            case Wave::Saw: {
                phase += f / rate;
                phase -= std::floor(phase);
                const float p = static_cast<float>(phase);
                if (v.wave == Wave::Sine) {
                    // partial k+1 from the two below it: sin((k+1)x) = 2cos(x)sin(kx) -
                    // sin((k-1)x), one sine and one cosine a sample however many partials a voice
                    // has
                    const float s1 = std::sin(kTwoPi * p);
                    const float twice_cos = 2 * std::cos(kTwoPi * p);
                    float below = 0, here = s1;
                    for (size_t k = 0; k < v.harmonics.size(); ++k) {
                        s += v.harmonics[k] * here;
                        const float above = twice_cos * here - below;
                        below = here;
                        here = above;
                    }
                } else {
                    for (size_t k = 0; k < v.harmonics.size(); ++k) {
                        if (v.harmonics[k] == 0) continue;
                        const float pk = p * (k + 1) - std::floor(p * (k + 1));
                        const float w =
                            v.wave == Wave::Triangle ? 1 - 4 * std::fabs(pk - 0.5f) : 2 * pk - 1;
                        s += v.harmonics[k] * w;
                    }
                }
                s *= hnorm;
                break;
            }
            case Wave::Noise:
            case Wave::Crackle: {
                rnd ^= rnd << 13;
                rnd ^= rnd >> 17;
                rnd ^= rnd << 5;
                s = (rnd & 0xFFFF) / 32767.5f - 1;
                if (v.wave == Wave::Crackle) {
                    rnd ^= rnd << 13;
                    rnd ^= rnd >> 17;
                    rnd ^= rnd << 5;
                    if ((rnd & 0xFFFFFF) / float(0xFFFFFF) < v.density / rate) {
                        grain = 0.3f + 0.7f * ((rnd >> 8) & 0xFF) / 255.0f;
                    }
                    s *= grain;
                    grain *= grain_fall;
                }
                break;
            }
        }
        if (v.filter != FilterType::None) {
            if (sweep && (i & 31) == 0 && e.length > 0) {
                const float u = std::min(1.0f, t / e.length);
                filter.set(v.filter, v.filter_freq * std::pow(v.filter_end / v.filter_freq, u),
                           v.filter_q, rate);
            }
            s = filter.run(s);
        }
        if (v.tremolo_depth > 0) {
            s *= 1 -
                 v.tremolo_depth * (0.5f + 0.5f * std::sin(kTwoPi * v.tremolo_rate * (e.at + t)));
        }
        out[start + i] += s * env * v.gain * e.gain;
    }
}

Pcm render(const Clip& c, int sample_rate)
{
    const float rate = static_cast<float>(sample_rate);
    std::vector<float> mix(static_cast<size_t>(std::ceil((c.length + c.crossfade) * rate)) + 1);
    for (const Event& e : c.events) render_event(e, rate, mix);

    const size_t n = static_cast<size_t>(std::lround(c.length * rate));
    std::vector<float> out(n, 0.0f);
    if (c.loop) {
        const size_t x = static_cast<size_t>(c.crossfade * rate);
        if (x > 0) {
            // blend what runs past the end into the start: the seam is then sample-continuous
            for (size_t i = 0; i < n; ++i) out[i] = mix[i];
            for (size_t i = 0; i < x && i < n && n + i < mix.size(); ++i) {
                const float w = static_cast<float>(i) / x;
                out[i] = mix[i] * w + mix[n + i] * (1 - w);
            }
        } else {
            // tails that ring past the end come back at the start, as they would when looping
            for (size_t i = 0; i < mix.size(); ++i) out[i % n] += mix[i];
        }
    } else {
        for (size_t i = 0; i < n && i < mix.size(); ++i) out[i] = mix[i];
    }

    float peak = 0;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    const float k = peak > 0 ? c.peak / peak : 0.0f;
    Pcm pcm;
    pcm.sample_rate = sample_rate;
    pcm.channels = 1;
    pcm.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float s = std::clamp(out[i] * k, -1.0f, 1.0f);
        pcm.samples[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
    }
    return pcm;
}

}  // namespace

// [SECTION] SoundBank

SoundBank::SoundBank() = default;
SoundBank::~SoundBank() = default;
SoundBank::SoundBank(SoundBank&&) noexcept = default;
SoundBank& SoundBank::operator=(SoundBank&&) noexcept = default;

SoundBank SoundBank::load(const std::filesystem::path& sounds_json)
{
    return read(JsonDoc::read_file(sounds_json));
}

SoundBank SoundBank::parse(std::string_view text, const std::string& shown)
{
    return read(JsonDoc::parse(text, shown));
}

SoundBank SoundBank::read(const JsonDoc& doc)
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
    SoundBank bank;
    float seconds = 0;
    for (auto& [name, def] : clips.items()) {
        auto c = std::make_shared<const Clip>(r.clip(name, def, kit));
        seconds += c->length;
        bank.infos_[name] = ClipInfo{name, c->length, c->loop};
        bank.clips_[name] = std::move(c);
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
    return bank;
}

bool SoundBank::has(const std::string& name) const
{
    return clips_.count(name) != 0;
}

const ClipInfo* SoundBank::info(const std::string& name) const
{
    auto it = infos_.find(name);
    return it == infos_.end() ? nullptr : &it->second;
}

const Pcm& SoundBank::pcm(const std::string& name, int sample_rate) const
{
    auto key = std::make_pair(name, sample_rate);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto c = clips_.find(name);
    if (c == clips_.end()) throw std::runtime_error("sound bank: no clip named \"" + name + "\"");
    if (sample_rate < 4000 || sample_rate > 192000) {
        throw std::runtime_error("sound bank: unusable sample rate " + std::to_string(sample_rate));
    }
    return cache_.emplace(key, render(*c->second, sample_rate)).first->second;
}

std::vector<std::string> SoundBank::names() const
{
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& [name, c] : clips_) out.push_back(name);
    return out;
}

}  // namespace candy::audio
