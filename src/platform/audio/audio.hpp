// Audio sources, found by object name: play from the start, stop, is-playing, loop, and a
// clip played once over whatever the source plays.
#pragma once

#include "platform/audio/audio_device.hpp"
#include "platform/runtime/component.hpp"

#include <memory>
#include <string>
#include <unordered_map>

namespace candy {

namespace audio {
class SoundBank;
}

// The audio service: the clip definitions and the device that plays them.
class Audio {
public:
    // Headless: a timing device that counts a source as playing for its clip's length.
    explicit Audio(std::shared_ptr<const audio::SoundBank> bank);
    void set_device(AudioDevice* device);  // null: back to the timing device
    AudioDevice& device();
    const audio::SoundBank& bank() const { return *bank_; }
    bool has_clip(const std::string& clip) const;
    float clip_length(const std::string& clip) const;  // 0 when unknown
    std::uint64_t new_voice() { return next_voice_++; }
    // The sound switches: music off silences the music sources, sounds off every other source
    // and every one-shot, at once and until switched back on. A silenced source plays on
    // without being heard, so the game's timing and is-playing checks do not change.
    void set_switches(bool music_on, bool sounds_on);
    bool music_on() const { return music_on_; }
    bool sounds_on() const { return sounds_on_; }
    // What a source's main voice plays with, through the switches.
    void play_voice(std::uint64_t voice, const std::string& clip, bool loop, float volume,
                    bool music);
    void stop_voice(std::uint64_t voice);
    void play_one_shot(const std::string& clip, float volume);
    // One-shots played so far, by clip name (for tests and the dump).
    const std::vector<std::string>& one_shots() const { return one_shots_; }
    void note_one_shot(const std::string& clip) { one_shots_.push_back(clip); }

private:
    std::shared_ptr<const audio::SoundBank> bank_;
    std::unique_ptr<AudioDevice> timing_;
    AudioDevice* device_ = nullptr;
    std::uint64_t next_voice_ = 1;
    std::vector<std::string> one_shots_;
    struct Voice {
        float volume;
        bool music;
    };
    std::unordered_map<std::uint64_t, Voice> voices_;  // main voices started and not stopped
    bool music_on_ = true;
    bool sounds_on_ = true;
};

class AudioSource : public Component {
public:
    static constexpr const char* kTypeName = "AudioSource";
    static void reflect(Reflect<AudioSource>& r);

    AudioSource() = default;
    // A copy (instantiate) is a source of its own: same settings, its own voice, silent.
    AudioSource(const AudioSource& other)
        : Component(other),
          clip(other.clip),
          loop(other.loop),
          play_on_awake(other.play_on_awake),
          volume(other.volume),
          music(other.music)
    {
    }

    std::string clip;
    bool loop = false;
    bool play_on_awake = false;
    float volume = 1.0f;
    bool music = false;  // obeys the music switch rather than the sounds switch

    void play();  // from the start
    void stop();
    bool is_playing() const;
    // The clip once at `volume`, over whatever the source plays. An unknown clip does nothing.
    void play_one_shot(const std::string& one_shot_clip, float one_shot_volume = 1.0f);
    // How many times play() was called (tests read it).
    int plays() const { return plays_; }
    // One-shots played on this source so far, and the last one's clip (for the dump).
    int one_shot_count() const { return one_shot_count_; }
    const std::string& last_one_shot() const { return last_one_shot_; }

    void on_create() override;
    void on_enable() override;   // plays when `play_on_awake` is set
    void on_disable() override;  // a source switched off or hidden falls silent
    void on_destroy() override;
    nlohmann::json dump_state() const override;

private:
    std::uint64_t voice_ = 0;
    int plays_ = 0;
    int one_shot_count_ = 0;
    std::string last_one_shot_;
};

void register_audio_components(ComponentRegistry& registry);

}  // namespace candy
