// Holds a FileWriter's first write under way until the test lets it go: what a slow disk does,
// made certain.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace candy::test {

struct HeldWrite {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false, held = false;

    // The writer's before_each.
    std::function<void()> hook()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex);
            if (held) return;
            held = true;
            cv.notify_all();
            cv.wait(lock, [&] { return open; });
        };
    }
    void wait_held()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return held; });
    }
    void let_go()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

}  // namespace candy::test
