// The size read from the start of an SVG.
#include "platform/render/render.hpp"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string problem;
    auto got = candy::svg_header_size(std::string_view(reinterpret_cast<const char*>(data),
                                                       std::min(size, candy::kSvgHeaderBytes)),
                                      problem);
    // Testing for the accepted range and negating it also catches a NaN side, which fails every
    // comparison.
    if (got && !(got->x > 0 && got->y > 0 && got->x <= candy::kLargestSvgSide &&
                 got->y <= candy::kLargestSvgSide))
        std::abort();
    // A refusal has to give its reason: no size and an empty problem text aborts.
    if (!got && problem.empty()) std::abort();
    return 0;
}
