#include "platform/backend/sdl/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace candy::sdl {

namespace {

// Enough for the music, the machine, the flame, the clock and a handful of clicks at once.
constexpr int kStartChannels = 24;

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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 44100, channels = 2;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    Mix_AllocateChannels(kStartChannels);
    return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(bank, frequency));
}

MixerAudioDevice::MixerAudioDevice(const audio::SoundBank& bank, int frequency)
    : bank_(bank), frequency_(frequency), owner_(kStartChannels, 0)
{
}

MixerAudioDevice::~MixerAudioDevice()
{
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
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
            c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        } catch (const std::exception&) {
            c = nullptr;
        }
    }
    chunks_.emplace(clip, c);
    return c;
}

int MixerAudioDevice::start(Mix_Chunk* c, bool loop, float volume, std::uint64_t owner)
{
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        int more = Mix_AllocateChannels(-1) * 2;
        Mix_AllocateChannels(more);
        owner_.resize(static_cast<std::size_t>(more), 0);
        channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (channel < 0) return -1;
    if (static_cast<std::size_t>(channel) >= owner_.size()) owner_.resize(channel + 1, 0);
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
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
    if (owner_[it->second] == voice) Mix_HaltChannel(it->second);
    channel_of_.erase(it);
}

bool MixerAudioDevice::is_playing(std::uint64_t voice) const
{
    auto it = channel_of_.find(voice);
    if (it == channel_of_.end()) return false;
    return owner_[it->second] == voice && Mix_Playing(it->second) != 0;
}

void MixerAudioDevice::set_volume(std::uint64_t voice, float volume)
{
    auto it = channel_of_.find(voice);
    if (it == channel_of_.end() || owner_[it->second] != voice) return;
    Mix_Volume(it->second,
               static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

void MixerAudioDevice::play_one_shot(const std::string& clip, float volume)
{
    if (Mix_Chunk* c = chunk(clip)) start(c, false, volume, 0);
}

}  // namespace candy::sdl
