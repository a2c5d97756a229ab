// The synthesiser behind SoundBank.
//
// A clip is a list of layers; every layer becomes timed events, and every event is one voice
// (an oscillator or a noise source, shaped by an envelope, an optional filter, glide,
// vibrato and tremolo) mixed into the clip. The whole clip is then scaled so its loudest
// sample sits at the clip's "peak", which is how the levels of the game are balanced in one
// file. Noise is seeded per event, so a clip renders to the same samples every time. What the
// clips are is synth_recipe.hpp's; how the JSON is read, synth_reader.cpp's.
//
// [SECTION] Rendering     a voice's pitch, wave, filter and envelope; events mixed into a clip
// [SECTION] SoundBank

#include "platform/audio/synth.hpp"

#include "platform/audio/synth_recipe.hpp"
#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/json_file.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace candy::audio {

using synth_detail::Clip;
using synth_detail::Envelope;
using synth_detail::Event;
using synth_detail::FilterType;
using synth_detail::Voice;
using synth_detail::Wave;

// [SECTION] Rendering

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A two-pole filter that remembers its last two inputs and outputs. The initial coefficients pass
// the signal through unchanged.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Changes the coefficients and leaves the history alone, so a sweep can retune the filter in
    // mid-sound without restarting it.
    void set(FilterType type, float freq, float q, float rate)
    {
        // Keeps the corner below half the sample rate, where the formulas break down. At 44100 Hz
        // the ceiling is 19845 Hz, so a recipe's 20000 is lowered slightly.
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
        // Dividing by d0 here spares run() a division per sample.
        b0 = n0 / d0, b1 = n1 / d0, b2 = n2 / d0, a1 = d1 / d0, a2 = d2 / d0;
    }
    float run(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The order matters: the older slots must take their values before the newer ones are
        // overwritten.
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The level at time t of an event held for `length` seconds. `held` gives attack, decay and
// sustain; after `length` the release fades from whatever level had been reached.
float envelope(const Envelope& env, float t, float length)
{
    auto held = [&env](float u) {
        // With an attack of 0 this test fails at u = 0, so the division is never reached. The
        // decay test below works the same way.
        if (u < env.attack) return u / env.attack;
        u -= env.attack;
        // Falls in a straight line from 1 to sustain: with sustain 0.8, halfway through the decay
        // gives 0.9.
        if (u < env.decay) return 1 - (1 - env.sustain) * (u / env.decay);
        return env.sustain;
    };
    if (t < length) return held(t);
    if (env.release <= 0) return 0.0f;
    const float u = (t - length) / env.release;
    // exponential-looking fall, so tails die away softly
    return u >= 1 ? 0.0f : held(length) * (1 - u) * (1 - u);
}

// The pitch an event's voice sounds `t` seconds in: its glide, the voice's slide from its
// starting pitch, and its vibrato.
float pitch_at(const Event& e, const Voice& v, float t)
{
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
    return f;
}

// A voice's raw wave, a sample at a time: its partials at the pitch asked for, or noise (seeded
// by the event, so the same every time) and crackle's grains in it.
class Oscillator {
public:
    Oscillator(const Voice& v, uint32_t seed, float rate)
        : v_(v), rate_(rate), rnd_(seed | 1u), grain_fall_(std::exp(-1.0f / (0.004f * rate)))
    {
        // partials are scaled by their total, so a voice stays near its gain whatever the recipe
        float hsum = 0;
        for (float h : v.harmonics) hsum += std::fabs(h);
        hnorm_ = hsum > 0 ? 1 / hsum : 1;
    }

    float next(float f)
    {
        switch (v_.wave) {
            case Wave::Sine:
            case Wave::Triangle:
            case Wave::Saw:
                return partials(f);
            case Wave::Noise:
            case Wave::Crackle:
                return noise();
        }
        return 0;
    }

private:
    float partials(float f)
    {
        phase_ += f / rate_;
        phase_ -= std::floor(phase_);
        const float p = static_cast<float>(phase_);
        float s = 0;
        if (v_.wave == Wave::Sine) {
            // partial k+1 from the two below it: sin((k+1)x) = 2cos(x)sin(kx) - sin((k-1)x),
            // one sine and one cosine a sample however many partials a voice has
            const float s1 = std::sin(kTwoPi * p);
            const float twice_cos = 2 * std::cos(kTwoPi * p);
            float below = 0, here = s1;
            for (size_t k = 0; k < v_.harmonics.size(); ++k) {
                s += v_.harmonics[k] * here;
                const float above = twice_cos * here - below;
                below = here;
                here = above;
            }
        } else {
            for (size_t k = 0; k < v_.harmonics.size(); ++k) {
                if (v_.harmonics[k] == 0) continue;
                const float pk = p * (k + 1) - std::floor(p * (k + 1));
                const float w =
                    v_.wave == Wave::Triangle ? 1 - 4 * std::fabs(pk - 0.5f) : 2 * pk - 1;
                s += v_.harmonics[k] * w;
            }
        }
        return s * hnorm_;
    }

    float noise()
    {
        rnd_ ^= rnd_ << 13;
        rnd_ ^= rnd_ >> 17;
        rnd_ ^= rnd_ << 5;
        float s = (rnd_ & 0xFFFF) / 32767.5f - 1;
        if (v_.wave == Wave::Crackle) {
            rnd_ ^= rnd_ << 13;
            rnd_ ^= rnd_ >> 17;
            rnd_ ^= rnd_ << 5;
            if ((rnd_ & 0xFFFFFF) / float(0xFFFFFF) < v_.density / rate_) {
                grain_ = 0.3f + 0.7f * ((rnd_ >> 8) & 0xFF) / 255.0f;
            }
            s *= grain_;
            grain_ *= grain_fall_;
        }
        return s;
    }

    const Voice& v_;
    float rate_;
    uint32_t rnd_;
    double phase_ = 0;
    float grain_ = 0;
    float grain_fall_;
    float hnorm_ = 1;
};

// The voice's filter over an event, its cut-off sliding to "freq_end" where it has one.
class EventFilter {
public:
    EventFilter(const Voice& v, float rate) : v_(v), rate_(rate), sweep_(v.filter_end > 0)
    {
        if (v.filter != FilterType::None) biquad_.set(v.filter, v.filter_freq, v.filter_q, rate);
    }

    // Sample `i` of an event of that length, `t` seconds in.
    float run(float s, int i, float t, float length)
    {
        if (v_.filter == FilterType::None) return s;
        if (sweep_ && (i & 31) == 0 && length > 0) {
            const float u = std::min(1.0f, t / length);
            biquad_.set(v_.filter, v_.filter_freq * std::pow(v_.filter_end / v_.filter_freq, u),
                        v_.filter_q, rate_);
        }
        return biquad_.run(s);
    }

private:
    const Voice& v_;
    float rate_;
    bool sweep_;
    Biquad biquad_;
};

// One event's voice mixed into `out` (grown to hold it) from its start.
void render_event(const Event& e, float rate, std::vector<float>& out)
{
    const Voice& v = *e.voice;
    const int start = static_cast<int>(std::lround(e.at * rate));
    const int n = static_cast<int>((e.length + v.env.release) * rate);
    EventFilter filter(v, rate);
    Oscillator wave(v, e.seed, rate);
    const auto end = static_cast<std::size_t>(start) + static_cast<std::size_t>(n);
    if (end > out.size()) out.resize(end, 0.0f);
    for (int i = 0; i < n; ++i) {
        const float t = i / rate;
        const float env = envelope(v.env, t, e.length);
        if (env <= 0 && t >= e.length) break;
        float s = filter.run(wave.next(pitch_at(e, v, t)), i, t, e.length);
        if (v.tremolo_depth > 0) {
            s *= 1 -
                 v.tremolo_depth * (0.5f + 0.5f * std::sin(kTwoPi * v.tremolo_rate * (e.at + t)));
        }
        out[start + i] += s * env * v.gain * e.gain;
    }
}

}  // namespace

Pcm synth_detail::render(const Clip& c, int sample_rate)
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

// [SECTION] SoundBank

SoundBank::SoundBank() = default;
SoundBank::~SoundBank() = default;
SoundBank::SoundBank(SoundBank&&) noexcept = default;
SoundBank& SoundBank::operator=(SoundBank&&) noexcept = default;

SoundBank SoundBank::load(const AssetSource& assets)
{
    return parse(assets.read(kAssetPath, JsonLimits{}.max_bytes), assets.shown(kAssetPath));
}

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
    SoundBank bank;
    for (auto& [name, c] : synth_detail::read_clips(doc)) {
        bank.infos_[name] = ClipInfo{name, c->length, c->loop};
        bank.clips_[name] = std::move(c);
    }
    return bank;
}

bool SoundBank::has(const std::string& name) const
{
    return clips_.count(name) != 0;
}

// Gives null for an unknown name, where pcm() throws.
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
    return cache_.emplace(key, synth_detail::render(*c->second, sample_rate)).first->second;
}

std::vector<std::string> SoundBank::names() const
{
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& [name, c] : clips_) out.push_back(name);
    return out;
}

}  // namespace candy::audio