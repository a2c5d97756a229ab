// The game's sounds on SDL2_mixer: the synthesised clips become mixer chunks on first use;
// a source's main voice owns one channel at a time, one-shots take any free channel. The mixer
// library is loaded with the first device (nothing else links it).
// Private to the SDL backend.
#pragma once

#include "platform/audio/audio_device.hpp"
#include "platform/audio/synth.hpp"

#include <SDL_mixer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace candy::sdl {

struct Mixer;

class MixerAudioDevice : public AudioDevice {
public:
    // Opens the audio device; null (and `error` says why) when there is none.
    static std::unique_ptr<MixerAudioDevice> open(const audio::SoundBank& bank, std::string& error);
    ~MixerAudioDevice() override;
    MixerAudioDevice(const MixerAudioDevice&) = delete;
    MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

    void play(std::uint64_t voice, const std::string& clip, bool loop, float volume) override;
    void stop(std::uint64_t voice) override;
    bool is_playing(std::uint64_t voice) const override;
    void play_one_shot(const std::string& clip, float volume) override;
    void set_volume(std::uint64_t voice, float volume) override;

    int frequency() const { return frequency_; }

private:
    MixerAudioDevice(const Mixer& mix, const audio::SoundBank& bank, int frequency);
    Mix_Chunk* chunk(const std::string& clip);
    // Plays on a free channel, adding channels when all are busy; -1 when it cannot.
    int start(Mix_Chunk* c, bool loop, float volume, std::uint64_t owner);

    const Mixer& mix_;  // the mixer's functions, loaded with the first device
    const audio::SoundBank& bank_;
    int frequency_;
    std::map<std::string, Mix_Chunk*> chunks_;  // null: the clip could not be made
    std::unordered_map<std::uint64_t, int> channel_of_;
    std::vector<std::uint64_t> owner_;  // per channel: the voice that last started it (0: one-shot)
};

}  // namespace candy::sdl
