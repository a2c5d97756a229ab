#include "platform/album/album.hpp"

#include "platform/runtime/json_file.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/system/system.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace candy {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "candy-";
constexpr const char* kSuffix = ".png";

// "candy-000042.png" -> 42; anything else -> none.
std::optional<unsigned long> number_of(const std::string& name)
{
    const std::string prefix = kPrefix, suffix = kSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(digits);
}

std::string name_of(unsigned long n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%06lu%s", kPrefix, n, kSuffix);
    return text;
}

// A candy picture is some hundred kilobytes; anything far bigger, or not a regular file (a
// FIFO, a link to a device), is not one of ours and is never waited on or read without end.
constexpr std::size_t kLargestPicture = 16u << 20;

std::optional<std::vector<std::uint8_t>> read_all(const fs::path& file)
{
    try {
        const std::string bytes = read_regular_file(file, kLargestPicture);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } catch (const InputError&) {
        return std::nullopt;
    }
}

std::uint32_t big_endian(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

}  // namespace

Album::Album(fs::path folder, Log* log, std::size_t limit, DataFolder* owner)
    : folder_(std::move(folder)), log_(log), limit_(std::max<std::size_t>(limit, 1)), owner_(owner)
{
}

bool Album::writable()
{
    // A folder another game had may be this one's by now.
    if (owner_ && !owner_->owned() && !owner_->claim()) return false;
    if (!tidied_) clear_leftovers();
    return true;
}

void Album::clear_leftovers()
{
    // A picture whose writing was cut short never got its name: its leftover goes, before this
    // album's first write (no other write is under way then: the folder is this game's). An
    // album that only reads (an export while a game plays) leaves them be.
    tidied_ = true;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (number_of(std::string(durable_leftover_of(entry.path().filename().string()))))
            fs::remove(entry.path(), ec);
}

std::optional<std::pair<int, int>> Album::png_size(const std::vector<std::uint8_t>& b)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (b.size() < 8 + 25 + 12) return std::nullopt;
    if (!std::equal(kSignature, kSignature + 8, b.begin())) return std::nullopt;
    if (big_endian(b, 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return std::nullopt;
    if (!std::equal(kEnd, kEnd + 12, b.end() - 12)) return std::nullopt;
    std::uint32_t w = big_endian(b, 16), h = big_endian(b, 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(w), static_cast<int>(h)};
}

std::vector<std::pair<unsigned long, fs::path>> Album::files() const
{
    std::vector<std::pair<unsigned long, fs::path>> out;
    std::error_code ec;
    if (folder_.empty()) return out;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (auto n = number_of(entry.path().filename().string()))
            out.emplace_back(*n, entry.path());
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}

bool Album::keep(const std::vector<std::uint8_t>& png, std::string& error)
{
    if (folder_.empty()) {
        error = "no data folder to keep the candy in";
        return false;
    }
    if (!writable()) {
        error = owner_->refusal();
        return false;
    }
    if (!png_size(png)) {
        error = "the candy's picture is not a whole PNG";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    auto existing = files();
    unsigned long next = existing.empty() ? 1 : existing.front().first + 1;
    fs::path final_file = folder_ / name_of(next);
    const std::string failure = write_file_durably(
        final_file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
        {.before_rename = before_rename_});
    if (!failure.empty()) {
        error = "cannot put " + final_file.string() + " in place: " + failure;
        return false;
    }
    ++writes_;
    // The oldest go once the new one is in place, never before.
    existing.insert(existing.begin(), {next, final_file});
    for (std::size_t i = limit_; i < existing.size(); ++i) fs::remove(existing[i].second, ec);
    return true;
}

std::vector<Album::Picture> Album::pictures() const
{
    std::vector<Picture> out;
    for (const auto& [n, file] : files()) {
        std::string name = file.filename().string();
        auto bytes = read_all(file);
        auto size = bytes ? png_size(*bytes) : std::nullopt;
        if (!size) {
            if (reported_.insert(name).second && log_)
                log_->write("candies: " + file.string() + " is not a picture; skipped");
            continue;
        }
        out.push_back({name, file, size->first, size->second});
    }
    return out;
}

std::optional<Album::Picture> Album::find(const std::string& name) const
{
    for (const Picture& p : pictures())
        if (p.name == name) return p;
    return std::nullopt;
}

bool Album::remove(const std::string& name)
{
    if (!number_of(name) || folder_.empty()) return false;
    if (!writable()) {
        if (log_) log_->write("candies: " + name + " is not deleted: " + owner_->refusal());
        return false;
    }
    std::error_code ec;
    bool removed = fs::remove(folder_ / name, ec);
    if (removed) ++writes_;
    return removed;
}

void Album::clear()
{
    if (!writable()) {
        if (log_) log_->write("candies: none is deleted: " + owner_->refusal());
        return;
    }
    std::error_code ec;
    for (const auto& [n, file] : files()) fs::remove(file, ec);
    ++writes_;
}

std::optional<std::size_t> Album::export_to(const fs::path& folder, std::string& error) const
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        error = folder.string() + ": cannot make the folder";
        return std::nullopt;
    }
    std::size_t copied = 0;
    for (const Picture& p : pictures()) {
        fs::copy_file(p.file, folder / p.name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = (folder / p.name).string() + ": cannot write (" + ec.message() + ")";
            return std::nullopt;
        }
        ++copied;
    }
    return copied;
}

}  // namespace candy
