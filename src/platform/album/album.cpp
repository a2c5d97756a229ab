#include "platform/album/album.hpp"

#include "platform/runtime/json_file.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/system/system.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace candy {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "candy-";
constexpr const char* kSuffix = ".png";

// "candy-000042.png" -> 42; anything else -> none.
std::optional<unsigned long> number_of(const std::string& name)
{
    const std::string prefix = kPrefix, suffix = kSuffix;
    // The length test comes first: it leaves room for at least one digit and keeps the subtraction
    // in the suffix test from wrapping below zero.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits at most keep std::stoul in range even where unsigned long has 32 bits: 999999999
    // is below 4294967295.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(digits);
}

std::string name_of(unsigned long n)
{
    char text[32];
    // Six digits is a minimum width, not a limit: 42 gives "candy-000042.png" and 1000000 gives
    // seven digits. Files are therefore ordered by number, not by name. The buffer holds even a
    // 20-digit number: 6 + 20 + 4 characters and the ending zero make 31.
    std::snprintf(text, sizeof text, "%s%06lu%s", kPrefix, n, kSuffix);
    return text;
}

// A candy picture is some hundred kilobytes; anything far bigger, or not a regular file (a
// FIFO, a link to a device), is not one of ours and is never waited on or read without end.
constexpr std::size_t kLargestPicture = 16u << 20;

// A PNG's first bytes (signature, header chunk up to its size fields) and its last (the end
// chunk): all that says what it is.
constexpr std::size_t kHead = 24;
constexpr std::size_t kTail = 12;
constexpr std::size_t kSmallest = 8 + 25 + 12;

std::uint32_t big_endian(const std::uint8_t* b)
{
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

std::optional<std::pair<int, int>> size_from(const std::uint8_t* head, const std::uint8_t* tail)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const std::uint8_t kEnd[kTail] = {0,   0,   0,    0,    'I',  'E',
                                             'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (!std::equal(kSignature, kSignature + 8, head)) return std::nullopt;
    if (big_endian(head + 8) != 13 || head[12] != 'I' || head[13] != 'H' || head[14] != 'D' ||
        head[15] != 'R')
        return std::nullopt;
    if (!std::equal(kEnd, kEnd + kTail, tail)) return std::nullopt;
    std::uint32_t w = big_endian(head + 16), h = big_endian(head + 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(w), static_cast<int>(h)};
}

// Why a PNG of this size is not one the game keeps; empty when it is one.
std::string wrong_size(std::pair<int, int> size)
{
    if (size.first == Album::kSide && size.second == Album::kSide) return "";
    return "is a picture of " + std::to_string(size.first) + " x " + std::to_string(size.second) +
           ", not of the game's " + std::to_string(Album::kSide) + " x " +
           std::to_string(Album::kSide);
}

// What a file named like a candy is, from its header and its end: a kept picture's size, or
// why it is none.
std::optional<std::pair<int, int>> peek_picture(const fs::path& file, std::string& why)
{
    // Non-blocking, so a FIFO in the file's place is refused instead of waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return std::nullopt;
    }
    const auto bytes = static_cast<std::uint64_t>(st.st_size);
    if (bytes > kLargestPicture) {
        why = "is larger than any picture of the game's";
        return std::nullopt;
    }
    std::uint8_t head[kHead], tail[kTail];
    if (bytes < kSmallest || ::pread(fd, head, kHead, 0) != static_cast<ssize_t>(kHead) ||
        ::pread(fd, tail, kTail, static_cast<off_t>(bytes - kTail)) !=
            static_cast<ssize_t>(kTail)) {
        why = "is not a picture";
        return std::nullopt;
    }
    auto size = size_from(head, tail);
    if (!size) {
        why = "is not a picture";
        return std::nullopt;
    }
    why = wrong_size(*size);
    if (!why.empty()) return std::nullopt;
    return size;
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
    if (b.size() < kSmallest) return std::nullopt;
    return size_from(b.data(), b.data() + b.size() - kTail);
}

std::optional<std::vector<std::uint8_t>> Album::read_picture(const fs::path& file, std::string& why)
{
    std::string bytes;
    try {
        bytes = read_regular_file(file, kLargestPicture);
    } catch (const InputError& e) {
        why = e.what();
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    auto size = png_size(out);
    if (!size) {
        why = file.string() + ": is not a picture";
        return std::nullopt;
    }
    why = wrong_size(*size);
    if (!why.empty()) {
        why = file.string() + ": " + why;
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<Album::Entry>> Album::files(std::string* error) const
{
    std::vector<Entry> out;
    if (folder_.empty()) return out;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    if (ec == std::errc::no_such_file_or_directory) return out;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (auto n = number_of(it->path().filename().string())) out.push_back({*n, it->path()});
    if (ec) {
        if (error) *error = "cannot list " + folder_.string() + " (" + ec.message() + ")";
        return std::nullopt;
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.number != b.number ? a.number > b.number : a.file < b.file;
    });
    return out;
}

bool Album::renumber(std::vector<Entry>& newest_first, std::string& error)
{
    // Oldest first, each to the lowest number: a number below any file not yet moved, so the
    // order holds after every rename (and after a kill between two).
    unsigned long next = 1;
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it, ++next) {
        if (it->number == next) continue;
        fs::path to = folder_ / name_of(next);
        if (const int e = rename_without_replacing(it->file, to); e != 0) {
            error = "cannot number " + it->file.filename().string() + " anew as " +
                    to.filename().string() + " (" + std::strerror(e) + ")";
            return false;
        }
        *it = {next, to};
    }
    return true;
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
    auto size = png_size(png);
    if (!size) {
        error = "the candy's picture is not a whole PNG";
        return false;
    }
    if (std::string wrong = wrong_size(*size); !wrong.empty()) {
        error = "the candy's picture " + wrong;
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        error = "cannot make the folder " + folder_.string() + " (" + ec.message() + ")";
        return false;
    }
    // A folder that cannot be listed cannot say which names are free: nothing is risked.
    auto existing = files(&error);
    if (!existing) return false;
    unsigned long next = existing->empty() ? 1 : existing->front().number + 1;
    if (next > kLastNumber) {
        if (!renumber(*existing, error)) return false;
        next = existing->size() + 1;
        if (log_) log_->write("candies: numbered anew from candy-000001.png, past the last name");
    }
    fs::path final_file = folder_ / name_of(next);
    const std::string failure = write_file_durably(
        final_file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
        {.replace = false, .before_rename = before_rename_});
    if (!failure.empty()) {
        error = "cannot keep " + final_file.string() + ": " + failure;
        return false;
    }
    ++writes_;
    // The oldest go once the new one is in place, never before.
    existing->insert(existing->begin(), {next, final_file});
    for (std::size_t i = limit_; i < existing->size(); ++i) fs::remove((*existing)[i].file, ec);
    return true;
}

void Album::skip(const fs::path& file, const std::string& why) const
{
    if (reported_.insert(file.filename().string()).second && log_)
        log_->write("candies: " + file.string() + " " + why + "; skipped");
}

std::vector<Album::Picture> Album::pictures(std::size_t most) const
{
    std::vector<Picture> out;
    auto listed = files();
    if (!listed) return out;
    for (const Entry& e : *listed) {
        if (out.size() >= most) break;
        std::string why;
        auto size = peek_picture(e.file, why);
        if (!size) {
            skip(e.file, why);
            continue;
        }
        out.push_back({e.file.filename().string(), e.file, size->first, size->second});
    }
    return out;
}

std::optional<Album::Picture> Album::find(const std::string& name) const
{
    // Goes through pictures(), so every file is read, and a damaged one is not found even though
    // it exists.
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
    if (auto listed = files())
        for (const Entry& e : *listed) fs::remove(e.file, ec);
    ++writes_;
}

Album::Export Album::export_to(const fs::path& folder) const
{
    Export out;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        out.failure = "cannot make the folder " + folder.string() + " (" +
                      (ec ? ec.message() : "a file is in its place") + ")";
        return out;
    }
    auto listed = files(&out.failure);
    if (!listed) return out;
    // Oldest first, as the game numbered them.
    for (auto it = listed->rbegin(); it != listed->rend(); ++it) {
        const std::string name = it->file.filename().string();
        std::string why;
        auto bytes = read_picture(it->file, why);
        if (!bytes) {
            out.skipped.push_back(why);
            continue;
        }
        const std::string failure = write_file_durably(
            folder / name,
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!failure.empty()) {
            out.failure = "cannot copy " + name + " into " + folder.string() + ": " + failure;
            return out;
        }
        ++out.copied;
    }
    return out;
}

}  // namespace candy
