// Random draws that every build makes alike. The standard library's distributions are each
// library's own: from one seed, the native builds' library and the web build's asked the
// grown-up gate different sums. A draw here takes the engine's numbers the same way everywhere.
#pragma once

#include <cstdint>

namespace candy {

// A whole number from lo to hi, both in (lo <= hi), from an engine of 32-bit numbers (such as
// std::mt19937). The engine's number times the size of the range, a 64-bit product, has the draw
// in its high half; the rare low half that would favour some numbers over others draws again
// (Lemire's method: the numbers the native builds' standard library gives, so their games stay
// as they were).
template <class Engine>
int uniform_int(Engine& engine, int lo, int hi)
{
    static_assert(Engine::min() == 0 && Engine::max() == 0xffffffffu,
                  "an engine of 32-bit numbers");
    const auto range = static_cast<std::uint32_t>(hi - lo) + 1;
    auto product = static_cast<std::uint64_t>(engine()) * range;
    auto low = static_cast<std::uint32_t>(product);
    if (low < range) {
        const std::uint32_t threshold = (0u - range) % range;  // 2^32 mod range
        while (low < threshold) {
            product = static_cast<std::uint64_t>(engine()) * range;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return lo + static_cast<int>(product >> 32);
}

}  // namespace candy
