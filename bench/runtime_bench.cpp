// The runtime's lookups that the stages make every frame: a find by name must cost the same
// whatever the scene's size, and so must reaching a component through a kept reference.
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

struct Probe : candy::Component {
    static constexpr const char* kTypeName = "Probe";
};

// What a button's target, an ad's callback or the input's captured press does every time it
// reaches its component: one object in three has lost its component, so both answers count.
void component_ref_get(benchmark::State& state)
{
    candy::World world;
    const long n = state.range(0);
    std::vector<candy::ComponentRef> refs;
    for (long i = 0; i < n; ++i) {
        candy::GameObject& o = world.create_object("obj_" + std::to_string(i));
        Probe& p = o.add<Probe>();
        refs.emplace_back(&p);
        if (i % 3 == 2) o.remove(p);
    }
    world.frame_end();
    long k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(refs[(k * 7919) % n].get());
        ++k;
    }
}
BENCHMARK(component_ref_get)->RangeMultiplier(10)->Range(10, 100000);

}  // namespace
