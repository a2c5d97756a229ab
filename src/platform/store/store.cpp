#include "platform/store/store.hpp"

#include "platform/runtime/json_file.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/store/file_writer.hpp"

#include <nlohmann/json.hpp>

#include <system_error>
#include <utility>
#include <vector>

namespace candy {

namespace {

// A name beside the broken file that does not overwrite an older one.
std::filesystem::path aside_name(const std::filesystem::path& file)
{
    std::filesystem::path p = file;
    p += ".bad";
    std::error_code ec;
    // Tries settings.json.bad, then .bad1, .bad2 and so on. symlink_status does not follow links,
    // so a dangling link also counts as a taken name.
    for (int i = 1;
         std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found &&
         i < 1000;
         ++i) {
        p = file;
        p += ".bad" + std::to_string(i);
    }
    return p;
}

}  // namespace

Store::Store(const std::filesystem::path& folder, DataFolder* owner, FileWriter* writer)
    : file_(folder / "settings.json"), owner_(owner), writer_(writer)
{
    read_file();
}

bool Store::may_write() const
{
    return !owner_ || owner_->owned();
}

void Store::take_over()
{
    // This game's own changes since it read the file, over what the other game left.
    const std::map<std::string, int> mine = values_, base = base_;
    read_file();
    for (const auto& [key, value] : base)
        if (!mine.count(key)) values_.erase(key);  // forgotten here
    for (const auto& [key, value] : mine) {
        const auto then = base.find(key);
        if (then == base.end() || then->second != value) values_[key] = value;  // set here
    }
    ++changes_;
    dirty_ = on_disk_ != values_;
    report_ =
        "the data folder is this game's now: its settings are read again, this game's "
        "changes kept over them" +
        (problem_ ? "; " + *problem_ : std::string());
}

void Store::read_file()
{
    read_as_owner_ = may_write();
    problem_.reset();
    values_.clear();
    base_.clear();
    on_disk_ = values_;
    std::error_code ec;
    if (may_write()) {
        // What writes cut short left behind (none can be under way: the folder is this game's).
        for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), ec))
            if (durable_leftover_of(entry.path().filename().string()) == "settings.json")
                std::filesystem::remove(entry.path(), ec);
    }
    const auto status = std::filesystem::symlink_status(file_, ec);
    if (status.type() == std::filesystem::file_type::not_found) return;
    std::string reason;
    std::string bytes;
    std::vector<std::string> bad;
    try {
        // Settings are a few dozen bytes; a bigger file is not the game's.
        const JsonLimits limits{.max_bytes = 64 * 1024, .max_depth = 4};
        bytes = read_regular_file(file_, limits.max_bytes);
        JsonDoc doc = JsonDoc::parse(bytes, file_.string(), limits);
        const nlohmann::json& j = doc.root();
        if (!j.is_object()) doc.fail(j, "expected an object of settings, got " + json_shown(j));
        if (j.size() > kMaxKeys) doc.fail(j, "more than " + std::to_string(kMaxKeys) + " settings");
        for (auto it = j.begin(); it != j.end(); ++it) {
            try {
                values_[it.key()] = json_int(*it);
            } catch (const JsonValueError& e) {
                // One value that is not the game's costs that value only.
                bad.push_back(doc.where(*it) + ": \"" + it.key() + "\": " + e.what());
            }
        }
    } catch (const InputError& e) {
        values_.clear();
        reason = e.what();
    }
    if (reason.empty() && bad.empty()) {
        base_ = values_;
        on_disk_ = values_;
        return;
    }
    const std::filesystem::path aside = aside_name(file_);
    const std::string stays = may_write() ? std::string() : owner_->refusal();
    if (reason.empty()) {
        // The file as it was goes aside whole; the next write leaves the bad values out.
        std::string joined;
        for (const std::string& b : bad) joined += (joined.empty() ? "" : "; ") + b;
        std::string kept;
        if (!stays.empty()) {
            kept = "the file stays as it is (" + stays + ")";
        } else if (std::string failure = write_file_durably(aside, bytes, {.replace = false});
                   !failure.empty()) {
            kept = "the file could not be copied aside (" + failure + ")";
        } else {
            kept = "the file as it was is kept as " + aside.filename().string();
        }
        const std::size_t others = values_.size();
        problem_ = "cannot read " + std::to_string(bad.size()) +
                   " of the settings, set aside: " + joined + "; " +
                   (others == 0   ? std::string("no other is in the file")
                    : others == 1 ? std::string("the other one is kept")
                                  : "the other " + std::to_string(others) + " are kept") +
                   ", " + kept;
        base_ = values_;
        on_disk_.reset();  // what the file holds is not these values: the next flush writes
        dirty_ = true;
        changed_since_failure_ = true;
        return;
    }
    if (!stays.empty()) {
        problem_ = "cannot read the settings: " + reason + "; it stays where it is (" + stays +
                   "), starting from defaults";
        on_disk_.reset();
        return;
    }
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        problem_ = "cannot read the settings: " + reason + "; it could not be moved aside (" +
                   ec.message() + "), so it stays where it is; starting from defaults";
    } else {
        problem_ = "cannot read the settings: " + reason + "; kept as " +
                   aside.filename().string() + ", starting from defaults";
    }
}

int Store::get_int(const std::string& key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

// Setting a missing key to 0 does not create it, so has() stays false.
void Store::set_int(const std::string& key, int value)
{
    // A missing key reads 0, so storing 0 there changes nothing either.
    if (get_int(key) == value) return;
    values_[key] = value;
    ++changes_;
    dirty_ = true;
    changed_since_failure_ = true;
}

void Store::clear()
{
    if (values_.empty()) return;
    values_.clear();
    ++changes_;
    dirty_ = true;
    changed_since_failure_ = true;
}

std::optional<std::string> Store::take_report()
{
    return std::exchange(report_, std::nullopt);
}

std::string Store::write_file()
{
    std::error_code ec;
    const std::filesystem::path folder = file_.parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
    std::string bytes = nlohmann::json(values_).dump(2) + "\n";
    if (!writer_) return write_file_durably(file_, bytes);
    handed_.emplace_back(writer_->write(file_, std::move(bytes)), values_);
    return "";
}

void Store::written(const std::map<std::string, int>& values, bool wrote)
{
    if (failed_at_ && !report_)
        report_ = "the settings are written to " + file_.string() + " again, after " +
                  std::to_string(failed_writes_) + " failed tries";
    failed_at_.reset();
    last_failure_.clear();
    if (wrote) ++writes_;
    on_disk_ = values;
}

void Store::failed(const std::string& failure, double now)
{
    ++failed_writes_;
    failed_at_ = now;
    if (failure != last_failure_) {
        report_ = "cannot write the settings to " + file_.string() + ": " + failure +
                  "; they are kept in memory and tried again";
        last_failure_ = failure;
    }
}

void Store::take_written(double now)
{
    if (!writer_ || handed_.empty()) return;
    for (const FileWriter::Done& done : writer_->take_done(file_)) {
        // Those before it were never written: a newer write took their place.
        while (!handed_.empty() && handed_.front().first < done.id) handed_.pop_front();
        if (handed_.empty() || handed_.front().first != done.id) continue;
        if (done.failure.empty()) {
            written(handed_.front().second, true);
        } else {
            failed(done.failure, now);
            // The newest values failed: tried again on a change or after the pause, as a
            // write done in the frame is.
            if (handed_.size() == 1) dirty_ = true;
        }
        handed_.pop_front();
    }
}

bool Store::flush(double now)
{
    take_written(now);
    if (!dirty_) return handed_.empty();
    if (file_.empty()) {
        dirty_ = false;
        return true;
    }
    // What the file will hold once the writes handed on are done.
    const std::optional<std::map<std::string, int>> bound =
        handed_.empty() ? on_disk_ : std::optional(handed_.back().second);
    if (!failed_at_ && bound == values_) {
        // Changed and changed back since the last write: the file already says this.
        dirty_ = false;
        return handed_.empty();
    }
    if (failed_at_ && !changed_since_failure_ && now - *failed_at_ < kRetrySeconds) return false;
    changed_since_failure_ = false;
    std::string failure;
    if (!read_as_owner_) {
        if (may_write() || owner_->claim())
            take_over();
        else
            failure = owner_->refusal();
    }
    if (failure.empty() && dirty_) {
        failure = write_file();
        if (failure.empty() && writer_) {
            dirty_ = false;
            return false;  // on the disk once the writer has done it
        }
    }
    if (failure.empty()) {
        written(values_, dirty_);
        dirty_ = false;
        return true;
    }
    failed(failure, now);
    return false;
}

}  // namespace candy
