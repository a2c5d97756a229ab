#include "platform/backend/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef CANDY_MIXER_LIBRARY
#define CANDY_MIXER_LIBRARY "libSDL2_mixer-2.0.so.0"
#endif

namespace candy::sdl {

// The mixer and its codecs' libraries (some thirty more) are loaded when a window first opens
// sound, so that a screenshot or a picture, which play nothing, never map them.
struct Mixer {
    int (*open_audio)(int, Uint16, int, int);
    void (*close_audio)();
    int (*query_spec)(int*, Uint16*, int*);
    int (*allocate_channels)(int);
    Mix_Chunk* (*load_wav_rw)(SDL_RWops*, int);
    void (*free_chunk)(Mix_Chunk*);
    int (*play_channel_timed)(int, Mix_Chunk*, int, int);
    int (*halt_channel)(int);
    int (*playing)(int);
    int (*volume)(int, int);
};

namespace {

template <typename F>
bool find(void* library, const char* name, F& slot)
{
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

// Loaded once and kept: its functions are called until the process ends. Null, and `error`
// says why, when the library or one of its functions is missing.
const Mixer* mixer(std::string& error)
{
    static Mixer m{};
    static bool loaded = false;
    if (loaded) return &m;
    void* library = dlopen(CANDY_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = std::string("cannot load the sound library " CANDY_MIXER_LIBRARY " (") +
                (why ? why : "?") + ")";
        return nullptr;
    }
    const bool all = find(library, "Mix_OpenAudio", m.open_audio) &&
                     find(library, "Mix_CloseAudio", m.close_audio) &&
                     find(library, "Mix_QuerySpec", m.query_spec) &&
                     find(library, "Mix_AllocateChannels", m.allocate_channels) &&
                     find(library, "Mix_LoadWAV_RW", m.load_wav_rw) &&
                     find(library, "Mix_FreeChunk", m.free_chunk) &&
                     find(library, "Mix_PlayChannelTimed", m.play_channel_timed) &&
                     find(library, "Mix_HaltChannel", m.halt_channel) &&
                     find(library, "Mix_Playing", m.playing) &&
                     find(library, "Mix_Volume", m.volume);
    if (!all) {
        error = CANDY_MIXER_LIBRARY " lacks a function the game plays sound with";
        dlclose(library);
        return nullptr;
    }
    loaded = true;
    return &m;
}

// Enough for the music, the machine, the flame, the clock and a handful of clicks at once.
constexpr int kStartChannels = 24;

// The mixer's step of volume (0 to MIX_MAX_VOLUME) nearest to the game's (0 to 1).
int mixer_volume(float volume)
{
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void put16(std::vector<Uint8>& b, std::uint16_t v)
{
    b.push_back(static_cast<Uint8>(v & 0xff));
    b.push_back(static_cast<Uint8>(v >> 8));
}
void put32(std::vector<Uint8>& b, std::uint32_t v)
{
    put16(b, static_cast<std::uint16_t>(v & 0xffff));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}

// The clip as a RIFF WAVE in memory: the mixer reads it and converts it to the device's
// format (rate, channels), which keeps resampling in one well-tested place.
std::vector<Uint8> wave(const audio::Pcm& pcm)
{
    const std::uint32_t data = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const std::uint16_t channels = static_cast<std::uint16_t>(std::max(1, pcm.channels));
    std::vector<Uint8> b;
    b.reserve(44 + data);
    for (char c : std::string("RIFF")) b.push_back(static_cast<Uint8>(c));
    put32(b, 36 + data);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<Uint8>(c));
    put32(b, 16);
    put16(b, 1);  // integer PCM
    put16(b, channels);
    put32(b, static_cast<std::uint32_t>(pcm.sample_rate));
    put32(b, static_cast<std::uint32_t>(pcm.sample_rate) * channels * 2);
    put16(b, static_cast<std::uint16_t>(channels * 2));
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(static_cast<Uint8>(c));
    put32(b, data);
    for (std::int16_t s : pcm.samples) put16(b, static_cast<std::uint16_t>(s));
    return b;
}

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::open(const audio::SoundBank& bank,
                                                         std::string& error)
{
    const Mixer* mix = mixer(error);
    if (!mix) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (mix->open_audio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = SDL_GetError();  // the mixer reports through SDL's error
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 44100, channels = 2;
    Uint16 format = 0;
    mix->query_spec(&frequency, &format, &channels);
    mix->allocate_channels(kStartChannels);
    return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(*mix, bank, frequency));
}

MixerAudioDevice::MixerAudioDevice(const Mixer& mix, const audio::SoundBank& bank, int frequency)
    : mix_(mix), bank_(bank), frequency_(frequency), owner_(kStartChannels, 0)
{
}

MixerAudioDevice::~MixerAudioDevice()
{
    mix_.halt_channel(-1);
    for (auto& [name, c] : chunks_)
        if (c) mix_.free_chunk(c);
    mix_.close_audio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioDevice::chunk(const std::string& clip)
{
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    if (bank_.has(clip)) {
        try {
            // Rendered at the device's rate, so the mixer has only the channels to convert.
            std::vector<Uint8> bytes = wave(bank_.pcm(clip, frequency_));
            c = mix_.load_wav_rw(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())),
                                 1);
        } catch (const std::exception&) {
            c = nullptr;
        }
    }
    chunks_.emplace(clip, c);
    return c;
}

int MixerAudioDevice::start(Mix_Chunk* c, bool loop, float volume, std::uint64_t owner)
{
    int channel = mix_.play_channel_timed(-1, c, loop ? -1 : 0, -1);
    if (channel < 0) {
        int more = mix_.allocate_channels(-1) * 2;
        mix_.allocate_channels(more);
        owner_.resize(static_cast<std::size_t>(more), 0);
        channel = mix_.play_channel_timed(-1, c, loop ? -1 : 0, -1);
    }
    if (channel < 0) return -1;
    if (static_cast<std::size_t>(channel) >= owner_.size()) owner_.resize(channel + 1, 0);
    mix_.volume(channel, mixer_volume(volume));
    owner_[channel] = owner;
    return channel;
}

void MixerAudioDevice::play(std::uint64_t voice, const std::string& clip, bool loop, float volume)
{
    stop(voice);  // from the start: the voice's old sound ends
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    int channel = start(c, loop, volume, voice);
    if (channel >= 0) channel_of_[voice] = channel;
}

void MixerAudioDevice::stop(std::uint64_t voice)
{
    auto it = channel_of_.find(voice);
    if (it == channel_of_.end()) return;
    // The channel may have been taken by another sound since this voice finished.
    if (owner_[it->second] == voice) mix_.halt_channel(it->second);
    channel_of_.erase(it);
}

bool MixerAudioDevice::is_playing(std::uint64_t voice) const
{
    auto it = channel_of_.find(voice);
    if (it == channel_of_.end()) return false;
    return owner_[it->second] == voice && mix_.playing(it->second) != 0;
}

void MixerAudioDevice::set_volume(std::uint64_t voice, float volume)
{
    auto it = channel_of_.find(voice);
    if (it == channel_of_.end() || owner_[it->second] != voice) return;
    mix_.volume(it->second, mixer_volume(volume));
}

void MixerAudioDevice::play_one_shot(const std::string& clip, float volume)
{
    if (Mix_Chunk* c = chunk(clip)) start(c, false, volume, 0);
}

}  // namespace candy::sdl
