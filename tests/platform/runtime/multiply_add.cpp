// a * b + c as the game writes it, compiled on its own with optimisation whatever the build (a
// compiler fuses only when it optimises) and, on x86-64, for a processor with fused multiply-add
// as every arm64 is: a compiler allowed to fuse does it here on any machine that runs the tests.
namespace candy::test {

#if defined(__x86_64__)
[[gnu::target("fma")]]
#endif
float multiply_add(float a, float b, float c)
{
    return a * b + c;
}

}  // namespace candy::test
