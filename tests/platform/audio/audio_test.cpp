// Audio sources on the headless timing device, and the sound bank's reading of recipes.
#include "platform/audio/audio.hpp"
#include "platform/audio/synth.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace candy;
namespace fs = std::filesystem;

namespace {

// One frame at 60 a second. The frame counts in the tests are worked out from it: 30 frames make
// 0.5 s, the whole length of "beep".
constexpr float kDt = 1.0f / 60.0f;

// Returns the path of a file in the test's temporary folder. The same name gives the same path
// within a process, and the text replaces whatever the file held before.
fs::path write_file(const std::string& name, const std::string& text)
{
    // Tests run side by side in processes of their own: each writes its own files.
    fs::path p =
        fs::path(testing::TempDir()) / ("candy-audio-" + std::to_string(::getpid()) + "-" + name);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // caller gets the path to load.
    std::ofstream(p) << text;
    return p;
}

// Two clips: a half-second one-shot and a one-second loop.
const char* kBank = R"({
  "instruments": {"blip": {"wave": "sine", "env": {"attack": 0.01, "decay": 0.1,
                                                   "sustain": 0.5, "release": 0.05}}},
  "clips": {
    "beep": {"length": 0.5, "layers": [{"voice": "blip", "note": "A5", "length": 0.3}]},
    "hum": {"loop": true, "length": 1.0, "layers": [{"voice": "blip", "freq": 220}]}
  }
})";

// What a real device is asked to do.
class RecordingDevice : public AudioDevice {
public:
    // Volumes are cut to four characters so that calls compare as plain text: 0.25 prints as
    // "0.250000" and is kept as "0.25".
    void play(std::uint64_t voice, const std::string& clip, bool loop, float volume) override
    {
        calls.push_back("play " + std::to_string(voice) + " " + clip + (loop ? " loop " : " ") +
                        std::to_string(volume).substr(0, 4));
        // One voice is remembered, the latest: a second play takes the place of the first, which
        // then reads as not playing although no stop came for it.
        playing = voice;
    }
    void stop(std::uint64_t voice) override
    {
        calls.push_back("stop " + std::to_string(voice));
        // Stopping some other voice leaves the remembered one playing.
        if (playing == voice) playing = 0;
    }
    bool is_playing(std::uint64_t voice) const override { return voice == playing; }
    // Goes into the call list but leaves `playing` as it was, since a one-shot comes without a
    // voice number.
    void play_one_shot(const std::string& clip, float volume) override
    {
        calls.push_back("once " + clip + " " + std::to_string(volume).substr(0, 4));
    }
    std::vector<std::string> calls;
    // 0 stands for no voice.
    std::uint64_t playing = 0;
};

// Each test gets a fresh world, sound bank and log, so voice numbers, one-shot lists and log lines
// start anew.
class AudioWorld : public ::testing::Test {
protected:
    AudioWorld()
        : audio(std::make_shared<audio::SoundBank>(
              audio::SoundBank::load(write_file("bank.json", kBank))))
    {
        // The world gets the address of the fixture's own Audio, so a device set on `audio` in the
        // middle of a test is the one the world's sources then reach.
        world.services().set<Audio>(&audio);
        // Tests read these lines to tell silence without complaint (an empty log) from an unknown
        // clip (one line).
        world.set_log_sink([this](std::string_view line) { log.emplace_back(line); });
    }
    // Runs n whole frames in the order the steps are listed. The device is advanced by the same
    // kDt as the world, so sounds and objects agree on how much time has passed.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            world.frame_begin(kDt, kDt);
            world.frame_starts();
            world.frame_updates();
            world.frame_sequences();
            audio.device().advance(kDt);
            world.frame_end();
        }
    }
    // Makes an object with one source on it. The clip is set after the component is added, and
    // nothing sounds until a test calls play().
    AudioSource& source(const std::string& name, const std::string& clip, bool loop = false)
    {
        AudioSource& s = world.create_object(name).add<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }

    World world;
    Audio audio;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(AudioWorld, ASourcePlaysForItsClipsLengthAndALoopForever)
{
    AudioSource& click = source("click", "beep");
    AudioSource& machine = source("s_machine", "hum", true);
    EXPECT_FALSE(click.is_playing());
    click.play();
    machine.play();
    EXPECT_EQ(audio.clip_length("beep"), 0.5f);
    frames(29);  // 0.483 s of a 0.5 s clip
    EXPECT_TRUE(click.is_playing());
    // The thirtieth frame brings the time to 30/60 = 0.5 s, the clip's full length, so the
    // one-shot has ended.
    frames(1);
    EXPECT_FALSE(click.is_playing());
    // Ten seconds, ten rounds of the one-second loop.
    frames(600);
    EXPECT_TRUE(machine.is_playing());
    machine.stop();
    EXPECT_FALSE(machine.is_playing());
    // The whole object is compared, so this also holds that a source that never played a one-shot
    // has no one-shot entries in its state.
    EXPECT_EQ(machine.dump_state(),
              (nlohmann::json{{"clip", "hum"}, {"playing", false}, {"loop", true}}));
}

TEST_F(AudioWorld, PlayStartsFromTheBeginningAgain)
{
    AudioSource& p = source("p_sound", "beep");
    p.play();
    frames(20);
    p.play();  // a second choice while the chime still sounds
    frames(20);
    // 40 frames (0.67 s) after the first play the clip would be over, but only 20 (0.33 s) have
    // passed since the second.
    EXPECT_TRUE(p.is_playing()) << "the second play must run its whole length";
    frames(10);
    // Now 30 frames since the second play: the full half second.
    EXPECT_FALSE(p.is_playing());
    // Counts calls to play(), so a restart counts again although the first sound never ran to its
    // end.
    EXPECT_EQ(p.plays(), 2);
    EXPECT_EQ(p.dump_state()["playing"], false);
}

TEST_F(AudioWorld, OneShotsPlayOverTheSourceAndLeaveItAlone)
{
    AudioSource& button = source("Play", "hum", true);
    button.volume = 0.5f;
    button.play();
    button.play_one_shot("beep");
    button.play_one_shot("nothing");  // an unset sound plays nothing
    EXPECT_TRUE(button.is_playing());
    // Only "beep" is listed: the unset sound is neither played nor counted.
    EXPECT_EQ(audio.one_shots(), (std::vector<std::string>{"beep"}));
    EXPECT_EQ(button.dump_state()["one_shots"], 1);
    EXPECT_EQ(button.dump_state()["last_one_shot"], "beep");
    // An unset one-shot leaves no log line, whereas play() on a clip the bank lacks does (see
    // UnknownClipIsOneLogLineAndSilence).
    EXPECT_TRUE(log.empty());

    RecordingDevice device;
    // The device is changed while the loop plays, so the new one never saw its play, yet must
    // still receive its stop.
    audio.set_device(&device);
    button.play_one_shot("beep", 0.5f);
    button.stop();
    // The one-shot's volume is multiplied by the source's: 0.5 * 0.5 = 0.25. The stop names voice
    // 1, which the source got when it played on the earlier device.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"once beep 0.25", "stop 1"}));
    // The device is a local and goes before the fixture's Audio does, so it has to be taken out
    // first.
    audio.set_device(nullptr);
}

TEST_F(AudioWorld, ACopiedSourceHasAVoiceOfItsOwn)
{
    AudioSource& bite = source("eating", "beep");
    bite.play();
    // Copied while the original sounds, so a playing state or voice carried over to the copy would
    // show in the checks below.
    GameObject& copy = world.instantiate(bite.object(), {1, 0, 0});
    AudioSource& other = *copy.get<AudioSource>();
    EXPECT_EQ(other.clip, "beep");
    EXPECT_FALSE(other.is_playing());
    other.play();
    bite.stop();
    EXPECT_TRUE(other.is_playing()) << "stopping the original must not stop the copy";
}

TEST_F(AudioWorld, UnknownClipIsOneLogLineAndSilence)
{
    AudioSource& s = source("gasburn", "no_such_clip", true);
    s.play();
    EXPECT_FALSE(s.is_playing());
    // An ASSERT, because the next line reads log[0].
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no_such_clip"), std::string::npos) << log[0];
}

TEST_F(AudioWorld, SwitchingOffHidingOrDestroyingSilencesAndPlayOnAwakeStarts)
{
    RecordingDevice device;
    audio.set_device(&device);
    GameObject& stove = world.create_object("stove");
    // Switched off before the source is added, so that the clip, the loop and play_on_awake are
    // all set by the time the object first becomes active.
    stove.set_active(false);
    AudioSource& gas = stove.add<AudioSource>();
    gas.clip = "hum";
    gas.loop = true;
    gas.play_on_awake = true;
    EXPECT_TRUE(device.calls.empty()) << "an inactive object's source waits";
    stove.set_active(true);
    EXPECT_TRUE(gas.is_playing());
    stove.set_active(false);
    EXPECT_FALSE(gas.is_playing());
    stove.set_active(true);
    gas.set_enabled(false);
    EXPECT_FALSE(gas.is_playing());
    gas.set_enabled(true);
    world.destroy(stove);
    // The frame lets the check hold whether the object goes at once or when a frame ends.
    frames(1);
    // The device is asked and not `gas`, which went with its object and must not be touched any
    // more.
    EXPECT_EQ(device.playing, 0u);
    audio.set_device(nullptr);
}

// Every bad recipe must throw a runtime_error whose message holds both the file's path and the
// place of the mistake within it.
TEST(SoundBank, BadRecipesNameTheFileAndThePlace)
{
    struct Case {
        const char* text;
        // A piece of text the message must contain: just the path of the key, or the wording after
        // it as well.
        const char* place;
    };
    // Some cases pass one limit and break another. A pattern of 4 notes taken 999 times is 3996
    // notes, within 4000, but two of those are not; eleven clips of 60 seconds are each allowed,
    // but make 660 together. The cut-off text is 10 characters long, hence the error at column 11.
    const Case cases[] = {
        {R"({"clips": {"x": {"layers": [{"voice": "kazoo"}]}}})", "clips.x.layers[0].voice"},
        {R"({"clips": {"x": {"layers": [{"voice": {"wave": "sine"}, "notes": "H5"}]}}})",
         "clips.x.layers[0].notes"},
        {R"({"clips": {"x": {"layers": []}}})", "clips.x"},
        {R"({"clips": {"x": {"peak": 3, "layers": [{"voice": {}}]}}})", "clips.x.peak"},
        {R"({"instruments": {"i": {"wave": "square"}}, "clips": {}})", "instruments.i.wave"},
        {R"({"clips": )", "bad.json:1:11: unexpected end of the file"},
        {R"({"clips": {"x": {"layers": [{"voice": {}, "gian": 1}]}}})",
         "clips.x.layers[0]: unknown key \"gian\""},
        {R"({"clips": {"x": {"loop": 1, "layers": [{"voice": {}}]}}})",
         "clips.x.loop: expected true or false, got 1"},
        {R"({"clips": {"x": {"layers": [{"voice": {}, "repeat": {"count": 3.5}}]}}})",
         "clips.x.layers[0].repeat.count: expected a whole number from 1 to 4000, got 3.5"},
        {R"({"clips": {"x": {"layers": [{"voice": {}, "gain": true}]}}})",
         "clips.x.layers[0].gain: expected a number, got true"},
        {R"({"clips": {"x": {"layers": [{"voice": {}, "length": 1000}]}}})",
         "clips.x.layers[0].length: expected a number from -1 to 120, got 1000"},
        {R"({"clips": {"x": {"patterns": {"p": "C4 C4 C4 C4"}, "layers": [{"voice": {}, "sequence": ["p*999", "p*999"]}]}}})",
         "clips.x.patterns.p: more than 4000 notes in the clip"},
        {R"({"clips": {"x": {"layers": [{"voice": {}, "length": 60, "repeat": {"count": 20}}]}}})",
         "clips.x: its sounds add up to 1201 seconds, more than 600"},
        {R"({"clips": {"c0": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c1": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c2": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c3": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c4": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c5": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c6": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c7": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c8": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c9": {"length": 60, "layers": [{"voice": {}, "length": 1}]}, "c10": {"length": 60, "layers": [{"voice": {}, "length": 1}]}}})",
         "clips: together 660 seconds long, more than 600"},
    };
    for (const Case& c : cases) {
        fs::path file = write_file("bad.json", c.text);
        try {
            audio::SoundBank::load(file);
            // Notes the failure and goes on, so one recipe wrongly accepted does not hide the
            // cases after it.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(file.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.place), std::string::npos) << what;
        }
    }
    EXPECT_THROW(audio::SoundBank::load(fs::path(testing::TempDir()) / "missing.json"),
                 std::runtime_error);
    // In a good bank, asking for the samples of a clip it lacks throws, while a source playing
    // such a clip only logs a line.
    auto bank = audio::SoundBank::load(write_file("bank.json", kBank));
    EXPECT_THROW(bank.pcm("nothing"), std::runtime_error);
}
