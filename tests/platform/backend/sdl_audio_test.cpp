// The game's sound through the mixer, on SDL's dummy driver (no sound card needed).
#include "platform/backend/sdl/sdl_audio.hpp"
#include "scoped_env.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace candy {
namespace {

namespace fs = std::filesystem;

class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path file = fs::path(CANDY_ASSETS_DIR) / "sounds" / "sounds.json";
        ASSERT_TRUE(fs::exists(file)) << "no sound definitions in " << file;
        bank_ = audio::SoundBank::load(file);
        // The shortest one-shot clip and any loop: what the game's sources play.
        for (const std::string& name : bank_.names()) {
            const audio::ClipInfo* info = bank_.info(name);
            if (!info) continue;
            if (info->loops && (loop_.empty() || info->seconds < loop_s_)) {
                loop_ = name;
                loop_s_ = info->seconds;
            }
            if (!info->loops && info->seconds > 0.05f &&
                (short_.empty() || info->seconds < short_s_)) {
                short_ = name;
                short_s_ = info->seconds;
            }
        }
        ASSERT_FALSE(short_.empty()) << "no short clip in the sound bank";
        if (loop_.empty()) loop_ = short_;
    }
    static void wait(float seconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    }

    audio::SoundBank bank_;
    std::string short_, loop_;
    float short_s_ = 0, loop_s_ = 0;
};

TEST_F(Sound, VoicesPlayLoopStopAndShareChannels)
{
    // The dummy driver consumes sound at the real rate, as a sound card would.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::string error;
    auto device = sdl::MixerAudioDevice::open(bank_, error);
    ASSERT_NE(device, nullptr) << error;

    // The loop first: making a clip's samples takes a while, and the short one must not end
    // before it is looked at.
    device->play(2, loop_, true, 0.5f);
    device->play(1, short_, false, 1.0f);
    EXPECT_TRUE(device->is_playing(1));
    EXPECT_TRUE(device->is_playing(2));
    wait(short_s_ + 0.4f);
    EXPECT_FALSE(device->is_playing(1)) << short_ << " has ended";
    EXPECT_TRUE(device->is_playing(2)) << loop_ << " loops";

    // Voice 1's old channel goes to the next sound; stopping voice 1 must not cut that one.
    device->play(3, loop_, true, 1.0f);
    device->stop(1);
    EXPECT_TRUE(device->is_playing(3));

    // A one-shot plays over a source and is not stopped with it.
    device->play_one_shot(short_, 1.0f);
    device->stop(2);
    device->stop(3);
    EXPECT_FALSE(device->is_playing(2));
    EXPECT_EQ(Mix_Playing(-1), 1) << "the one-shot plays on";

    device->play(4, "no such clip", false, 1.0f);
    EXPECT_FALSE(device->is_playing(4));
}

TEST_F(Sound, NoDeviceIsToldNotThrown)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    std::string error;
    EXPECT_EQ(sdl::MixerAudioDevice::open(bank_, error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace candy
