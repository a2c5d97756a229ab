// The persistent integer settings. A missing key reads 0. A change is written at the end of
// the frame in which it happened (a value changed and changed back in it writes nothing): a new
// file created beside the old one (never through a link planted there), flushed to the disk,
// renamed over the old one, and the folder flushed, so a crash or a power cut leaves either the old
// file or the new one, never a broken one. With a FileWriter (the game's), that write is handed
// to the writer's thread and the frame goes on; what it came to is picked up at a later flush,
// so a failure is logged a frame or so after the change, in the same words.
//
// Storage that cannot be written (a full disk, a read-only folder, a folder another game is
// using) does not stop the game: the values stay in memory, the failure is reported once, and
// the write is tried again when a value changes or after kRetrySeconds, never every frame. A
// game that gets the folder only later (the other game has ended) reads what that game left
// and writes it back with this game's own changes on top.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace candy {

class DataFolder;
class FileWriter;

// The gifts watched videos have given the child: the ads count them, the main page shows them.
inline constexpr const char* kVideoGiftsSetting = "video_gifts";

class Store {
public:
    // Long enough that a full disk costs nothing; short enough that space freed is used soon.
    static constexpr double kRetrySeconds = 5.0;
    // Far more keys than the game keeps; a file with more is not the game's.
    static constexpr std::size_t kMaxKeys = 1000;

    // No file: settings live in memory only (tests).
    Store() = default;
    // Reads `folder`/settings.json. A file that cannot be read is reported in `problem`,
    // moved aside (settings.json.bad, .bad1, ...) when it can be, and the store starts empty; a
    // file with some values that are not the game's keeps the others (the file as it was is
    // copied aside, and the next write leaves those values out). With an `owner`, nothing is
    // written (nor moved aside) while the folder is not this game's; without one (tests, tools),
    // the store is the folder's only writer. With a `writer`, the writes are done on its thread;
    // without one, in flush() itself.
    explicit Store(const std::filesystem::path& folder, DataFolder* owner = nullptr,
                   FileWriter* writer = nullptr);

    int get_int(const std::string& key) const;
    void set_int(const std::string& key, int value);  // no write when nothing changes
    // Forgets every setting (written at the next flush, as any change).
    void clear();
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    const std::map<std::string, int>& values() const { return values_; }
    // Counts the changes of any value: a reader that saw this count has seen every value.
    std::uint64_t changes() const { return changes_; }

    // Writes the file if something changed since the last write, unless the last try failed
    // less than kRetrySeconds before `now` (seconds of real time) and nothing changed since.
    // Returns false while the values are not on disk (with a writer: also while the write is
    // under way). Picks up what the writer's writes came to first.
    bool flush(double now = 0);
    bool dirty() const { return dirty_; }
    // A line for the log when writing starts to fail in a new way, or works again; once.
    std::optional<std::string> take_report();
    const std::optional<std::string>& problem() const { return problem_; }
    std::size_t writes() const { return writes_; }
    std::size_t failed_writes() const { return failed_writes_; }
    const std::filesystem::path& file() const { return file_; }

private:
    bool may_write() const;
    // Reads the file into the values (and `base_`), setting aside what cannot be read.
    void read_file();
    // The folder has become this game's: read again, this game's own changes put over it.
    void take_over();
    // Empty when written (or handed to the writer); else what went wrong.
    std::string write_file();
    // What the writer's writes of the file came to, `now` being the time they are seen.
    void take_written(double now);
    void written(const std::map<std::string, int>& values, bool wrote);
    void failed(const std::string& failure, double now);

    std::filesystem::path file_;
    DataFolder* owner_ = nullptr;
    FileWriter* writer_ = nullptr;
    // The writes handed to the writer and not back yet, oldest first, with the values each
    // holds (one that a newer write took the place of never comes back).
    std::deque<std::pair<std::uint64_t, std::map<std::string, int>>> handed_;
    std::map<std::string, int> values_;
    // The values as read from the file: what this game has changed is what differs from them.
    std::map<std::string, int> base_;
    // The file was read while the folder was this game's (or the store's alone).
    bool read_as_owner_ = true;
    // What the file holds (read at the start or last written); none while unknown. A value
    // changed and changed back before the frame's end rewrites nothing (nor one set back to
    // what the newest write handed to the writer holds).
    std::optional<std::map<std::string, int>> on_disk_;
    std::uint64_t changes_ = 0;
    bool dirty_ = false;
    bool changed_since_failure_ = false;
    std::optional<double> failed_at_;
    std::string last_failure_;
    std::optional<std::string> report_;
    std::size_t writes_ = 0;
    std::size_t failed_writes_ = 0;
    std::optional<std::string> problem_;
};

}  // namespace candy
