/*
 * Queues file writes for one background thread and hands their outcomes back. write() adds a job,
 * run() takes jobs from the front and writes each with the mutex released, and take_done()
 * collects the outcomes of one file. The same mutex covers the queue, the busy flag, the ids and
 * the outcomes. On Emscripten write() does the work itself and leaves only the outcome to collect.
 */
#include "platform/store/file_writer.hpp"

#include "platform/runtime/json_file.hpp"

#include <algorithm>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace candy {

FileWriter::FileWriter(std::function<void()> before_each) : before_each_(std::move(before_each)) {}

FileWriter::~FileWriter()
{
#ifndef __EMSCRIPTEN__
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that run() cannot miss it between testing its condition and
        // falling asleep, which would leave join() waiting for ever.
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
#endif
}

std::uint64_t FileWriter::write(std::filesystem::path file, std::string bytes)
{
#ifdef __EMSCRIPTEN__
    if (before_each_) before_each_();
    const std::uint64_t id = ++last_id_;
    std::string failure = write_file_durably(file, bytes);
    done_.push_back({id, std::move(file), std::move(failure)});
    return id;
#else
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t id = ++last_id_;
    // A job under way has already left the queue, so it never matches. With a as 1 and b as 2 both
    // waiting, a new write of a becomes 3 in the first place, and 3 finishes before 2.
    auto same = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const Job& job) { return job.file == file; });
    if (same != waiting_.end()) {
        // Still waiting its turn: the newer bytes take its place there.
        same->id = id;
        same->bytes = std::move(bytes);
    } else {
        waiting_.push_back({id, std::move(file), std::move(bytes)});
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_one();
    return id;
#endif
}

std::vector<FileWriter::Done> FileWriter::take_done(const std::filesystem::path& file)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Done> mine;
    // Stable, so both this file's outcomes and those left for other callers keep their finishing
    // order.
    auto others = std::stable_partition(done_.begin(), done_.end(),
                                        [&](const Done& d) { return d.file == file; });
    std::move(done_.begin(), others, std::back_inserter(mine));
    done_.erase(done_.begin(), others);
    return mine;
}

void FileWriter::drain()
{
#ifndef __EMSCRIPTEN__
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return waiting_.empty() && !busy_; });
#endif
}

std::size_t FileWriter::pending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size() + (busy_ ? 1 : 0);
}

#ifndef __EMSCRIPTEN__
void FileWriter::run()
{
#if defined(__linux__)
    // The frame comes first: on a busy core the writes wait for the frame loop's idle moments
    // rather than cut into a frame (they still get their share: nothing waits for ever).
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
#endif
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        // The end comes only once everything asked for is written.
        if (waiting_.empty()) return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Set in the same hold of the lock as the pop, so drain() and pending() never miss the job
        // in between.
        busy_ = true;
        lock.unlock();
        if (before_each_) before_each_();
        std::string failure = write_file_durably(job.file, job.bytes);
        lock.lock();
        busy_ = false;
        done_.push_back({job.id, std::move(job.file), std::move(failure)});
        if (waiting_.empty()) idle_.notify_all();
    }
}
#endif

}  // namespace candy
