// An input script for the headless backend.
#include "platform/backend/headless/headless.hpp"
#include "platform/runtime/json_file.hpp"

// Parses the bytes as JSON, capped at 16 << 20 = 16,777,216 bytes, then as a script whose result
// is dropped; InputError is an expected rejection.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)candy::parse_input_script(
            candy::JsonDoc::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                  "script.json", {.max_bytes = std::size_t{16} << 20}));
    } catch (const candy::InputError&) {
    }
    return 0;
}
