// The sound recipes (sounds.json), each clip rendered at the lowest rate the bank takes.
#include "platform/audio/synth.hpp"
#include "platform/runtime/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        auto bank = candy::audio::SoundBank::parse(
            std::string_view(reinterpret_cast<const char*>(data), size), "sounds.json");
        for (const auto& name : bank.names()) (void)bank.pcm(name, 4000);
    } catch (const candy::InputError&) {
    }
    return 0;
}
