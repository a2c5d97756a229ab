// The tween runner on its own: a frame's advance of many running tweens, and the cost of a
// request that the conflict rule drops (the per-frame repeat the stages make).
#include "platform/runtime/world.hpp"
#include "platform/tween/tween.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Each object gets two tweens, and as they go back and forth without end, the number running stays
// the same however long the benchmark runs.
struct Scene {
    explicit Scene(long n)
    {
        // Set before the first request, since the tween calls are given only the object and not
        // the runner.
        world.services().set<candy::Tweens>(&tweens);
        for (long i = 0; i < n; ++i) {
            candy::GameObject& o = world.create_object("obj_" + std::to_string(i));
            candy::tween_scale(o, {.to = {1.2f, 1.2f, 1}, .loop = candy::Loop::PingPong});
            candy::tween_rotate(o, {.to = {0, 0, 90}, .loop = candy::Loop::PingPong});
        }
    }
    candy::World world;
    // Declared after the world, which it is built from, and so destroyed before it.
    candy::Tweens tweens{world};
};

void advance_ping_pongs(benchmark::State& state)
{
    Scene scene(state.range(0));
    for (auto _ : state) scene.tweens.advance(kDt);
    // Two tweens an object: 10 objects make 20 items an iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(advance_ping_pongs)->RangeMultiplier(10)->Range(10, 10000);

void dropped_repeat_request(benchmark::State& state)
{
    Scene scene(state.range(0));
    // Looked up outside the loop, so that the search isn't timed.
    candy::GameObject& o = *scene.world.find("obj_0");
    for (auto _ : state)
        candy::tween_scale(o, {.to = {1.2f, 1.2f, 1}, .loop = candy::Loop::PingPong});
    benchmark::DoNotOptimize(scene.tweens.total());
}
BENCHMARK(dropped_repeat_request)->Arg(10)->Arg(10000);

void move_start_and_finish(benchmark::State& state)
{
    Scene scene(0);
    candy::GameObject& o = scene.world.create_object("sugar");
    for (auto _ : state) {
        candy::tween_move(o, {.to = {1.89f, -0.18f}, .axes = candy::Axes::XY, .time = 0.05f});
        // Three steps of 1/60 s cover the 0.05 s, so the move ends before the next iteration asks
        // for it again.
        for (int i = 0; i < 3; ++i) scene.tweens.advance(kDt);
    }
}
BENCHMARK(move_start_and_finish);

}  // namespace
