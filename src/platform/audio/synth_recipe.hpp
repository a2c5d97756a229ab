// What the sound bank's JSON turns into: a clip's events, each one voice. Private to the
// synthesiser (synth.cpp renders them, synth_reader.cpp reads them).
#pragma once

#include "platform/audio/synth.hpp"
#include "platform/runtime/fwd.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace candy::audio {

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

// Every clip of the bank by name, read from its JSON; throws InputError naming the file and the
// place on bad input, a bank too big for a phone included.
std::map<std::string, std::shared_ptr<const Clip>> read_clips(const JsonDoc& doc);

// The clip's samples at that rate, scaled so its loudest sits at its peak.
Pcm render(const Clip& c, int sample_rate);

}  // namespace synth_detail

}  // namespace candy::audio
