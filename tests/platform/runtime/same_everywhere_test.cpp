// The arithmetic and the random draws the game's outcome depends on give the same bits on every
// build: x86-64, arm64 and the web.
#include "platform/runtime/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace candy::test {
float multiply_add(float a, float b, float c);  // multiply_add.cpp
}

namespace {

TEST(SameEverywhere, AProductIsRoundedBeforeItIsAdded)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this processor cannot fuse a*b+c";
#endif
    // (1 + 2^-12)^2 is 1 + 2^-11 + 2^-24, whose last term a float cannot keep: rounded, then
    // added to -(1 + 2^-11), it gives 0. Fused into one rounding it would give 2^-24.
    volatile float a = 1 + 0x1p-12f, c = -(1 + 0x1p-11f);
    EXPECT_EQ(candy::test::multiply_add(a, a, c), 0.0f);
}

// An engine that gives the numbers it is given.
struct Numbers {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }
    std::vector<std::uint32_t> next;
    std::size_t at = 0;
    result_type operator()() { return next.at(at++); }
};

TEST(SameEverywhere, AWholeNumberIsDrawnTheSameWayByEveryBuild)
{
    // The grown-up gate's factors from a seed: the draws the native builds always made.
    std::mt19937 rng(12345);
    std::vector<int> drawn;
    for (int i = 0; i < 12; ++i) drawn.push_back(candy::uniform_int(rng, 2, 9));
    EXPECT_EQ(drawn, (std::vector<int>{9, 9, 4, 3, 3, 2, 3, 8, 6, 6, 6, 9}));

    // The high half of the number times the range's size; a low half under 2^32 mod 3 would
    // make 0 likelier than 1 or 2, so that number is drawn again.
    Numbers n{{0, 0x80000000u, 0xffffffffu}};
    EXPECT_EQ(candy::uniform_int(n, 0, 2), 1);
    EXPECT_EQ(n.at, 2u);
    EXPECT_EQ(candy::uniform_int(n, -3, 4), 4);
}

#if defined(__GLIBCXX__)
TEST(SameEverywhere, AWholeNumberIsWhatTheNativeStandardLibraryDraws)
{
    // So a native game with a seed plays as it did before the draw was the game's own.
    const std::pair<int, int> ranges[] = {{2, 9}, {0, 2}, {-5, 5}, {0, 1000000}, {7, 7}};
    for (const auto& [lo, hi] : ranges) {
        std::mt19937 ours(99), theirs(99);
        std::uniform_int_distribution<int> library(lo, hi);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(candy::uniform_int(ours, lo, hi), library(theirs)) << lo << ".." << hi;
    }
}
#endif

}  // namespace
