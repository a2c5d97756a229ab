// frame_bench N: the runtime's whole frame, headless, on a scene of N busy objects.
//
// The workload is fixed so that its figure compares with the same workload elsewhere:
//   - objects obj_0 .. obj_{N-1}, obj_i at ((i*37) mod 600 + 10, (i*53) mod 440 + 10, 0);
//   - each scales to (1.2, 1.2, 1) over 1 s, ease-out exponential, ping-pong forever, and
//     moves by (+40, +30) over 1 s, ease-out exponential, once;
//   - every frame, ten finds by name (obj_j, j = ((frame*10 + k) * 7919) mod N, k = 0..9),
//     each turning the object found to frame * 0.01 degrees about z;
//   - 2000 frames at a fixed 1/60 s, timed from the first frame to the last.
// With --draw-list the draw list is also read after every frame, as a window reads it to
// paint; by default nothing asks for it (a headless run builds it only for a dump).
// The last line printed is "us_per_frame=<microseconds>" (wall clock); the line before it is
// the same in CPU time of the thread, and the one before that counts the heap allocations made
// while timing (a steady frame should make none).
#include "platform/engine/engine.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

// Every allocation of the program goes through here; only those made while timing count.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// The CPU time this thread has run, in microseconds: on a machine that others share, a figure
// the wall clock would swell by the time another program held the core.
double thread_cpu_us()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}
}  // namespace

void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    bool read_draw_list = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--draw-list")
            read_draw_list = true;
        else
            args.emplace_back(argv[i]);
    }
    const long n = !args.empty() ? std::strtol(args[0].c_str(), nullptr, 10) : 1000;
    const int frames = args.size() > 1 ? std::atoi(args[1].c_str()) : 2000;
    if (n < 1 || frames < 1 || args.size() > 2) {
        std::fprintf(stderr, "usage: frame_bench N [FRAMES] [--draw-list]   (N >= 1)\n");
        return 2;
    }

    // An empty asset folder: no art, no sounds, nothing read from disk while timing.
    const std::filesystem::path assets =
        std::filesystem::temp_directory_path() / "candy_frame_bench";
    std::filesystem::create_directories(assets);
    candy::Engine engine({.assets = assets, .echo_log = false});
    candy::World& world = engine.world();

    std::vector<std::string> names(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        names[i] = "obj_" + std::to_string(i);
        candy::GameObject& o = world.create_object(names[i]);
        const candy::Vec3 at{static_cast<float>((i * 37) % 600 + 10),
                             static_cast<float>((i * 53) % 440 + 10), 0};
        o.set_position(at);
        candy::tween_scale(o, {.to = {1.2f, 1.2f, 1}, .time = 1, .loop = candy::Loop::PingPong});
        candy::tween_move(o, {.to = {at.x + 40, at.y + 30}, .axes = candy::Axes::XY, .time = 1});
    }

    constexpr float kDt = 1.0f / 60.0f;
    long missing = 0;
    std::size_t drawn = 0;  // read, so that asking for the list is not optimised away
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_us();
    g_counting = true;
    for (int frame = 0; frame < frames; ++frame) {
        for (long k = 0; k < 10; ++k) {
            const long j = ((static_cast<long>(frame) * 10 + k) * 7919) % n;
            if (candy::GameObject* o = world.find(names[j]))
                o->set_local_rotation({0, 0, frame * 0.01f});
            else
                ++missing;
        }
        engine.frame(kDt);
        if (read_draw_list) drawn += engine.draw_list().world.size();
    }
    g_counting = false;
    const auto end = std::chrono::steady_clock::now();
    const double cpu_us = thread_cpu_us() - cpu_start;

    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    std::printf("objects=%ld frames=%d tweens_left=%zu missing=%ld%s\n", n, frames,
                engine.tweens().total(), missing,
                read_draw_list ? (" draw_list_items=" + std::to_string(drawn)).c_str() : "");
    std::printf("allocations=%ld (%.2f a frame)\n", g_allocations.load(),
                static_cast<double>(g_allocations.load()) / frames);
    std::printf("cpu_us_per_frame=%.3f\n", cpu_us / frames);
    std::printf("us_per_frame=%.3f\n", us / frames);
    return missing == 0 ? 0 : 1;
}
