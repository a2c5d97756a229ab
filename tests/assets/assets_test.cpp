// The game's content: every clip in the sound bank renders.
#include <gtest/gtest.h>

#include "platform/audio/synth.hpp"

namespace {

const std::filesystem::path kAssets = CANDY_ASSETS_DIR;

TEST(Sounds, EveryClipRenders) {
    auto bank = candy::audio::SoundBank::load(kAssets / "sounds" / "sounds.json");
    ASSERT_FALSE(bank.names().empty());
    for (const auto& name : bank.names()) {
        const auto& pcm = bank.pcm(name);
        EXPECT_FALSE(pcm.samples.empty()) << name;
    }
}

}  // namespace
