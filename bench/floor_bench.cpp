// floor_bench N: frame_bench's arithmetic on flat arrays, with nothing else: no names, no
// objects, no runtime. Each of N transforms has a ping-pong scale tween and a one-off move
// tween over 1 s with the ease-out exponential (exp2f), and every frame turns ten of them by
// index. What the real frame loop costs above this is the runtime's own.
// The last line printed is "us_per_frame=<microseconds>" (wall clock); the line before it is
// the same in CPU time of the thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// Fills an array of transforms and an array holding two tweens for each, then times a loop that
// turns ten transforms and advances the remaining tweens in every frame. A tween names its
// transform by index, so the transforms keep their places while the tween array shrinks as the
// moves finish. A sum over the transforms is printed after the clock stops, so the loop's results
// are used.
struct V3 {
    float x = 0, y = 0, z = 0;
};

struct Transform {
    V3 position, rotation, scale{1, 1, 1};
};

struct Tween {
    std::uint32_t target;
    bool move;  // else scale
    bool ping_pong;
    bool done = false;
    double elapsed = 0;
    float time = 1;
    V3 from, to;
};

// The CPU time this thread has run, in microseconds: on a machine that others share, a figure
// the wall clock would swell by the time another program held the core.
double thread_cpu_us()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Without the upper clamp the curve would stop short of its end: 1 - 2^-10 is about 0.999 at t =
// 1. Halfway, at t = 0.5, it is already 1 - 2^-5 = 0.96875.
float ease(float t)
{
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return 1.0f - std::exp2(-10.0f * t);
}

}  // namespace

int main(int argc, char** argv)
{
    const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (n < 1 || frames < 1) {
        std::fprintf(stderr, "usage: floor_bench N [FRAMES]   (N >= 1)\n");
        return 2;
    }
    std::vector<Transform> objects(static_cast<std::size_t>(n));
    std::vector<Tween> tweens;
    tweens.reserve(static_cast<std::size_t>(n) * 2);
    for (long i = 0; i < n; ++i) {
        Transform& o = objects[i];
        o.position = {static_cast<float>((i * 37) % 600 + 10),
                      static_cast<float>((i * 53) % 440 + 10), 0};
        const auto t = static_cast<std::uint32_t>(i);
        tweens.push_back({t, false, true, false, 0, 1, o.scale, {1.2f, 1.2f, 1}});
        tweens.push_back({t,
                          true,
                          false,
                          false,
                          0,
                          1,
                          o.position,
                          {o.position.x + 40, o.position.y + 30, o.position.z}});
    }

    constexpr float kDt = 1.0f / 60.0f;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_us();
    for (int frame = 0; frame < frames; ++frame) {
        for (long k = 0; k < 10; ++k) {
            const long j = ((static_cast<long>(frame) * 10 + k) * 7919) % n;
            objects[j].rotation = {0, 0, frame * 0.01f};
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < tweens.size(); ++i) {
            Tween& t = tweens[i];
            t.elapsed += kDt;
            if (t.ping_pong) {
                while (t.elapsed + 1e-6 >= t.time) {
                    t.elapsed = std::max(0.0, t.elapsed - t.time);
                    std::swap(t.from, t.to);
                }
            } else if (t.elapsed + 1e-6 >= t.time) {
                t.done = true;
            }
            const float e = t.done ? 1.0f : ease(static_cast<float>(t.elapsed / t.time));
            const V3 v{t.from.x + (t.to.x - t.from.x) * e, t.from.y + (t.to.y - t.from.y) * e,
                       t.from.z + (t.to.z - t.from.z) * e};
            (t.move ? objects[t.target].position : objects[t.target].scale) = v;
            if (!t.done) {
                if (kept != i) tweens[kept] = t;
                ++kept;
            }
        }
        tweens.resize(kept);
    }
    const auto end = std::chrono::steady_clock::now();
    const double cpu_us = thread_cpu_us() - cpu_start;

    double check = 0;
    for (const Transform& o : objects) check += o.scale.x + o.position.x + o.rotation.z;
    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    std::printf("objects=%ld frames=%d tweens_left=%zu check=%.3f\n", n, frames, tweens.size(),
                check);
    std::printf("cpu_us_per_frame=%.3f\n", cpu_us / frames);
    std::printf("us_per_frame=%.3f\n", us / frames);
    return 0;
}
