// What a backend plays sound with. Headless runs use the built-in timing device, which
// counts a source as playing for its clip's length.
#pragma once

#include <cstdint>
#include <string>

namespace candy {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // `voice` identifies an audio source; each source has one main voice plus one-shots.
    virtual void play(std::uint64_t voice, const std::string& clip, bool loop, float volume) = 0;
    virtual void stop(std::uint64_t voice) = 0;
    virtual bool is_playing(std::uint64_t voice) const = 0;
    // Over whatever the source plays; not stopped by `stop`.
    virtual void play_one_shot(const std::string& clip, float volume) = 0;
    // A playing voice's loudness from now on (the sound switches); a voice not playing: none.
    virtual void set_volume(std::uint64_t /*voice*/, float /*volume*/) {}
    // Game time passed (the timing device needs it; a real device ignores it).
    virtual void advance(float /*dt*/) {}
};

}  // namespace candy
