/*
 * Passes batches of reports to a worker thread and blocks the caller until they have run.
 * hand_over fills inbox_ under the mutex, run swaps it out and works unlocked, and done_ wakes the
 * caller. The destructor lets queued work finish before joining.
 */
#include "platform/ads/simulation/report_thread.hpp"

namespace candy::ads::sim {

ReportThread::ReportThread()
{
#ifndef __EMSCRIPTEN__
    thread_ = std::thread([this] { run(); });
    id_ = thread_.get_id();
#else
    id_ = std::this_thread::get_id();
#endif
}

ReportThread::~ReportThread()
{
#ifndef __EMSCRIPTEN__
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
#endif
}

void ReportThread::hand_over(std::vector<std::function<void()>> reports)
{
    if (reports.empty()) return;
#ifndef __EMSCRIPTEN__
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto& r : reports) inbox_.push_back(std::move(r));
    wake_.notify_one();
    done_.wait(lock, [&] { return inbox_.empty() && !busy_; });
#else
    for (auto& r : reports) r();
#endif
}

#ifndef __EMSCRIPTEN__
void ReportThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !inbox_.empty(); });
        if (stop_ && inbox_.empty()) return;
        std::vector<std::function<void()>> work;
        work.swap(inbox_);
        // The swap has already emptied inbox_, so without this flag hand_over could return before
        // the reports had run.
        busy_ = true;
        lock.unlock();
        for (auto& w : work) w();
        work.clear();
        lock.lock();
        busy_ = false;
        done_.notify_all();
    }
}
#endif

}  // namespace candy::ads::sim
