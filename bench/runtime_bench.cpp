// The runtime's lookups that the stages make every frame: a find by name must cost the same
// whatever the scene's size.
#include "platform/runtime/world.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void find_by_name(benchmark::State& state)
{
    candy::World world;
    const long n = state.range(0);
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) {
        names.push_back("obj_" + std::to_string(i));
        world.create_object(names.back());
    }
    long k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.find(names[(k * 7919) % n]));
        ++k;
    }
}
BENCHMARK(find_by_name)->RangeMultiplier(10)->Range(10, 100000);

void find_missing_name(benchmark::State& state)
{
    candy::World world;
    for (long i = 0; i < state.range(0); ++i) world.create_object("obj_" + std::to_string(i));
    for (auto _ : state) benchmark::DoNotOptimize(world.find("fillcandy"));
}
BENCHMARK(find_missing_name)->Arg(10)->Arg(100000);

}  // namespace
