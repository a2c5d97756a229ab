// The ad simulation's configuration (--ads FILE).
#include "platform/ads/simulation/simulation.hpp"
#include "platform/runtime/json_file.hpp"

// Parses the bytes as JSON and checks them as an ad configuration; InputError is an expected
// rejection, and other exceptions escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        candy::ads::check_ad_config(candy::JsonDoc::parse(
            std::string_view(reinterpret_cast<const char*>(data), size), "ads.json"));
    } catch (const candy::InputError&) {
    }
    return 0;
}
