// The arithmetic the game's outcome depends on gives the same bits on every build: x86-64,
// arm64 and the web.
#include <gtest/gtest.h>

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

}  // namespace
