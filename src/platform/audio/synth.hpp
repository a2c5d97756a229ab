#pragma once
// The game's sound bank: every clip is synthesised from the recipes in assets/sounds/sounds.json
// (no recorded audio). Plain C++, no device: the audio backend plays what pcm() returns.

#include "platform/runtime/fwd.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace candy::audio {

struct Pcm {
    int sample_rate = 22050;
    int channels = 1;
    std::vector<int16_t> samples;
};

struct ClipInfo {
    std::string name;
    float seconds = 0;
    bool loops = false;
};

namespace synth_detail {
struct Clip;
}
}  // namespace candy::audio

namespace candy::audio {

class SoundBank {
public:
    // Where the game's definitions lie in its assets.
    static constexpr const char* kAssetPath = "sounds/sounds.json";
    // Reads the definitions; throws InputError naming the file and the place on bad input.
    static SoundBank load(const AssetSource& assets);
    static SoundBank load(const std::filesystem::path& sounds_json);
    // The same for text from elsewhere; `shown` stands for the file in messages.
    static SoundBank parse(std::string_view text, const std::string& shown);

    bool has(const std::string& name) const;
    const ClipInfo* info(const std::string& name) const;  // length known without rendering
    // Rendered on first use, cached; throws std::runtime_error for a name the bank lacks.
    const Pcm& pcm(const std::string& name, int sample_rate = 22050) const;
    std::vector<std::string> names() const;

    SoundBank();
    ~SoundBank();
    SoundBank(SoundBank&&) noexcept;
    SoundBank& operator=(SoundBank&&) noexcept;

private:
    static SoundBank read(const JsonDoc& doc);

    std::map<std::string, std::shared_ptr<const synth_detail::Clip>> clips_;
    std::map<std::string, ClipInfo> infos_;
    mutable std::map<std::pair<std::string, int>, Pcm> cache_;
};

}  // namespace candy::audio
