/*
 * Plays clips for scene objects through a replaceable device, and keeps time for them when no real
 * device is set. A source asks the shared service for a voice number, checks its clip against the
 * sound bank, then starts or stops that voice. The service remembers each started voice's own
 * volume and kind, applies the music and sounds switches, and hands the result to the current
 * device. The built-in device makes no sound; it counts down the seconds left, so it depends on
 * regular calls to advance.
 */
#include "platform/audio/audio.hpp"

#include "platform/audio/synth.hpp"
#include "platform/runtime/time.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <unordered_map>

namespace candy {

// [SECTION] The timing device
//
// With no sound card (headless runs, tests) a voice is "playing" for as long as its clip
// would sound, so that the game's checks of is-playing behave as they do with a real device.

namespace {

class TimingDevice : public AudioDevice {
public:
    explicit TimingDevice(const audio::SoundBank& bank) : bank_(bank) {}

    void play(std::uint64_t voice, const std::string& clip, bool loop, float) override
    {
        const audio::ClipInfo* info = bank_.info(clip);
        if (!info) {
            // An unknown clip also ends whatever this voice was playing before.
            voices_.erase(voice);
            return;
        }
        // Infinity less any frame time is still infinity, so a loop ends only through stop. A clip
        // of 0.5 s stepped by 0.2 s goes 0.3, 0.1, -0.1 and is dropped on the third step.
        voices_[voice] = loop ? std::numeric_limits<double>::infinity() : info->seconds;
    }
    void stop(std::uint64_t voice) override { voices_.erase(voice); }
    bool is_playing(std::uint64_t voice) const override
    {
        auto it = voices_.find(voice);
        return it != voices_.end() && it->second > kTimeSlack;
    }
    void play_one_shot(const std::string&, float) override {}
    void advance(float dt) override
    {
        for (auto it = voices_.begin(); it != voices_.end();) {
            it->second -= dt;
            if (it->second <= kTimeSlack)
                it = voices_.erase(it);
            else
                ++it;
        }
    }

private:
    const audio::SoundBank& bank_;
    std::unordered_map<std::uint64_t, double> voices_;  // time left; infinite when looping
};

}  // namespace

// [SECTION] Audio

Audio::Audio(std::shared_ptr<const audio::SoundBank> bank) : bank_(std::move(bank))
{
    // From here on bank_ is never null, which the timing device needs because it holds a reference
    // to the bank.
    if (!bank_) bank_ = std::make_shared<const audio::SoundBank>();
    timing_ = std::make_unique<TimingDevice>(*bank_);
    device_ = timing_.get();
}

// The device is borrowed, not owned, so it must stay alive while set. Voices already playing are
// not started again on the new one.
void Audio::set_device(AudioDevice* device)
{
    device_ = device ? device : timing_.get();
}

AudioDevice& Audio::device()
{
    return *device_;
}

bool Audio::has_clip(const std::string& clip) const
{
    return bank_->has(clip);
}

void Audio::set_switches(bool music_on, bool sounds_on)
{
    if (music_on == music_on_ && sounds_on == sounds_on_) return;
    music_on_ = music_on;
    sounds_on_ = sounds_on;
    for (const auto& [voice, v] : voices_)
        device_->set_volume(voice, (v.music ? music_on_ : sounds_on_) ? v.volume : 0.0f);
}

void Audio::play_voice(std::uint64_t voice, const std::string& clip, bool loop, float volume,
                       bool music)
{
    // The volume is stored as asked, before the switches, so that set_switches can bring it back:
    // music at 0.6 drops to 0 and later returns to 0.6.
    voices_[voice] = {volume, music};
    device_->play(voice, clip, loop, (music ? music_on_ : sounds_on_) ? volume : 0.0f);
}

void Audio::stop_voice(std::uint64_t voice)
{
    voices_.erase(voice);
    device_->stop(voice);
}

void Audio::play_one_shot(const std::string& clip, float volume)
{
    // Noted even with sounds off, so the record does not depend on the switches.
    note_one_shot(clip);
    if (sounds_on_) device_->play_one_shot(clip, volume);
}

float Audio::clip_length(const std::string& clip) const
{
    const audio::ClipInfo* info = bank_->info(clip);
    return info ? info->seconds : 0.0f;
}

// [SECTION] AudioSource

namespace {

void check_source(const AudioSource& s, SceneCheck& check)
{
    check.sound(s.object().name());
}

}  // namespace

void AudioSource::reflect(Reflect<AudioSource>& r)
{
    r.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("volume", &AudioSource::volume)
        .field("music", &AudioSource::music)
        .check(&check_source);
}

void AudioSource::on_create()
{
    // Voice numbers start at 1, so 0 means none yet; play() may already have taken one.
    if (!voice_) voice_ = world().services().get<Audio>().new_voice();
}

void AudioSource::on_enable()
{
    if (play_on_awake) play();
}

void AudioSource::on_disable()
{
    stop();
}

void AudioSource::on_destroy()
{
    // A source that leaves with its scene falls silent; one kept across loads is never
    // destroyed, so it plays on.
    if (voice_) world().services().get<Audio>().stop_voice(voice_);
}

void AudioSource::play()
{
    ++plays_;
    Audio& audio = world().services().get<Audio>();
    if (!voice_) voice_ = audio.new_voice();
    // A missing clip still counts in plays_, and it silences the clip that was playing.
    if (!audio.has_clip(clip)) {
        log("audio source \"" + object().path() + "\": no clip \"" + clip + "\"");
        audio.stop_voice(voice_);
        return;
    }
    // From the start: a device restarts a voice that is already playing.
    audio.stop_voice(voice_);
    audio.play_voice(voice_, clip, loop, volume, music);
}

void AudioSource::stop()
{
    if (voice_) world().services().get<Audio>().stop_voice(voice_);
}

bool AudioSource::is_playing() const
{
    return voice_ && world().services().get<Audio>().device().is_playing(voice_);
}

void AudioSource::play_one_shot(const std::string& one_shot_clip, float one_shot_volume)
{
    Audio& audio = world().services().get<Audio>();
    if (!audio.has_clip(one_shot_clip)) return;
    // The two volumes multiply: a source at 0.5 playing a one-shot at 0.8 gives 0.4.
    audio.play_one_shot(one_shot_clip, volume * one_shot_volume);
    ++one_shot_count_;
    last_one_shot_ = one_shot_clip;
}

nlohmann::json AudioSource::dump_state() const
{
    nlohmann::json j = {{"clip", clip}, {"playing", is_playing()}, {"loop", loop}};
    if (one_shot_count_ > 0) {
        j["one_shots"] = one_shot_count_;
        j["last_one_shot"] = last_one_shot_;
    }
    return j;
}

void register_audio_components(ComponentRegistry& registry)
{
    registry.add<AudioSource>();
}

}  // namespace candy
