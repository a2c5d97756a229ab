// The primary network reports from a thread of its own. Each frame's reports are handed to
// that thread, which posts them into the main loop's queue; the hand-over waits until the
// thread is done, so a report always reaches the game at step 2 of the same frame (runs
// repeat exactly). On the web there are no threads: the same reports are posted from the
// main loop's timer, which is the simulation's frame hook.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace candy::ads::sim {

class ReportThread {
public:
    ReportThread();
    ~ReportThread();
    ReportThread(const ReportThread&) = delete;
    ReportThread& operator=(const ReportThread&) = delete;

    // Runs the reports on the thread, in order, and returns once they have run.
    void hand_over(std::vector<std::function<void()>> reports);
    std::thread::id id() const { return id_; }

private:
#ifndef __EMSCRIPTEN__
    void run();
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::function<void()>> inbox_;
    bool busy_ = false;
    bool stop_ = false;
#endif
    std::thread::id id_;
};

}  // namespace candy::ads::sim
