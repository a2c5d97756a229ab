// The persistent integer settings. A missing key reads 0. A change is written at the end of
// the frame in which it happened (write a new file, rename it over the old one), so a crash
// never leaves a broken file behind.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace candy {

class Store {
public:
    // No file: settings live in memory only (tests).
    Store() = default;
    // Reads `folder`/settings.json. A file that cannot be read is reported in `problem`,
    // moved aside (settings.json.bad, .bad1, ...) and the store starts empty.
    explicit Store(std::filesystem::path folder);

    int get_int(const std::string& key) const;
    void set_int(const std::string& key, int value);  // no write when nothing changes
    // Forgets every setting (written at the next flush, as any change).
    void clear();
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    const std::map<std::string, int>& values() const { return values_; }

    // Writes the file if something changed since the last flush. Returns false (and keeps
    // the change pending) when the file cannot be written.
    bool flush();
    bool dirty() const { return dirty_; }
    const std::optional<std::string>& problem() const { return problem_; }
    std::size_t writes() const { return writes_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::map<std::string, int> values_;
    bool dirty_ = false;
    std::size_t writes_ = 0;
    std::optional<std::string> problem_;
};

}  // namespace candy
