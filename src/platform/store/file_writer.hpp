// The durable writes of one data folder, done off the frame loop by a thread of their own. A
// durable write flushes the file and then its folder to the disk, which costs milliseconds on
// a busy disk: done in the frame, each scene change that writes the settings stalled the window
// 4-8 ms, and the whole game headless spent half its time waiting for the disk.
//
// Writes are done one at a time, in the order asked for, each the way write_file_durably does
// it (the same bytes, the same flushes, the same temporary names). A write asked for while an
// older one of the same file is still waiting its turn takes that one's place: only the newest
// bytes of a file are worth the disk's time. The one under way is never cut short. What each
// write came to comes back to the main loop, which picks it up when it likes (take_done).
//
// In the browser there are no threads: each write is done at once, inside write().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace candy {

class FileWriter {
public:
    struct Done {
        std::uint64_t id = 0;  // as write() returned it
        std::filesystem::path file;
        std::string failure;  // empty when written; else write_file_durably's words
    };

    // `before_each` (tests) runs on the writer's thread before each write: a test holds a write
    // under way there.
    explicit FileWriter(std::function<void()> before_each = {});
    // Waits for every write asked for: nothing asked for is lost when the game ends.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Asks for `bytes` to be written as `file`; the number that its Done will carry. Numbers
    // grow with each call; a write that another took the place of never comes back.
    std::uint64_t write(std::filesystem::path file, std::string bytes);
    // The writes of `file` finished since the last call, oldest first.
    std::vector<Done> take_done(const std::filesystem::path& file);
    // Returns once every write asked for so far is finished.
    void drain();
    // Writes asked for and not yet finished (waiting or under way).
    std::size_t pending() const;

private:
    struct Job {
        std::uint64_t id;
        std::filesystem::path file;
        std::string bytes;
    };
    void run();

    std::function<void()> before_each_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a write asked for, or the end
    std::condition_variable idle_;  // nothing waiting and nothing under way
    std::deque<Job> waiting_;
    bool busy_ = false;  // a write is under way
    bool stop_ = false;
    std::uint64_t last_id_ = 0;
    std::vector<Done> done_;
    // Started with the first write: a game that never writes (tests, a read-only folder)
    // starts no thread.
    std::thread thread_;
};

}  // namespace candy
