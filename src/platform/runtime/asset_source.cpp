/*
 * Serves asset bytes from a folder on disk and builds the list of drawings. Reads, header reads
 * and existence checks first pass their path through checked_asset_path, which throws InputError
 * before the disk is touched. The constructor settles once whether there is a listing; art() then
 * parses it, or walks the art folder when there is none. No file contents are kept, so a repeated
 * call goes to the disk again.
 */
#include "platform/runtime/asset_source.hpp"

#include "platform/runtime/errors.hpp"
#include "platform/runtime/json_file.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace candy {

std::string_view checked_asset_path(std::string_view path)
{
    auto refuse = [&](const char* why) {
        throw InputError("\"" + std::string(path) + "\": not a path inside the assets (" + why +
                         ")");
    };
    if (path.empty()) refuse("empty");
    if (path.front() == '/') refuse("absolute");
    // A NUL would end the path early once it is handed to open() as a C string, so the file opened
    // would not be the one checked.
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        refuse("a backslash or NUL in it");
    // The bound is <= so that a trailing slash is caught: for "art/" the second round starts at 4,
    // the size, and finds an empty part. Without a trailing slash, `at` ends one past the size and
    // the loop stops.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == ".") refuse("an empty part");
        if (part == "..") refuse("it climbs out with \"..\"");
        at = end + 1;
    }
    return path;
}

std::vector<ArtEntry> parse_art_listing(std::string_view text, const std::string& shown)
{
    std::vector<ArtEntry> out;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(at, end - at));
        at = end + 1;
        ++number;
        auto fail = [&](const std::string& why) {
            throw InputError(shown + ":" + std::to_string(number) + ": " + why);
        };
        const std::size_t space = line.find(' ');
        const std::size_t slash = line.find('/');
        // Exactly one slash may stand before the first space, with text on both sides of it.
        // "fruit/apple 120 80" passes with slash 5 and space 11; "a/b/c 1 2" fails on its second
        // slash. An empty line fails too.
        if (space == std::string::npos || slash == std::string::npos || slash == 0 ||
            slash + 1 >= space || line.find('/', slash + 1) < space)
            fail("expected \"collection/sprite width height\"");
        float size[2] = {0, 0};
        const char* p = line.c_str() + space;
        bool sized = true;
        for (float& v : size) {
            char* stop = nullptr;
            v = std::strtof(p, &stop);
            // `stop` equals `p` when no number was found. The comparisons also turn away zero,
            // infinity and NaN.
            sized = sized && stop != p && v > 0 && v <= kLargestSvgSide;
            p = stop;
        }
        // The height must end the line: even a trailing space or a carriage return is refused.
        if (!sized || *p != '\0')
            fail("the size is not two numbers from 0 to " +
                 std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels");
        out.push_back({line.substr(0, slash), line.substr(slash + 1, space - slash - 1),
                       Vec2{size[0], size[1]}});
    }
    return out;
}

FolderAssets::FolderAssets(std::filesystem::path folder,
                           std::optional<std::filesystem::path> art_listing)
    : folder_(std::move(folder)), art_listing_(std::move(art_listing))
{
    // With an error code a failed look-up does not throw here; the listing just stays unset. A
    // listing passed in is kept without looking for the folder's own.
    std::error_code ec;
    if (!art_listing_ && std::filesystem::is_regular_file(folder_ / kArtListing, ec))
        art_listing_ = folder_ / kArtListing;
}

std::string FolderAssets::read(std::string_view path, std::size_t max_bytes) const
{
    return read_regular_file(folder_ / checked_asset_path(path), max_bytes);
}

// Every drawing's header is read once at start-up: a plain read into a buffer, as cheap as a
// read gets (a stream object per file cost more than the parsing on a phone).
std::string FolderAssets::read_head(std::string_view path, std::size_t bytes) const
{
    const std::filesystem::path file = folder_ / checked_asset_path(path);
    // O_NONBLOCK keeps the open from waiting for a writer if the path turns out to be a named
    // pipe.
    const int in = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) throw InputError(file.string() + ": cannot open (" + std::strerror(errno) + ")");
    std::string head(bytes, '\0');
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so it goes on until the buffer is full or
    // nothing more comes.
    while (got < head.size()) {
        const ssize_t n = ::read(in, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(in);
    // Cuts off the unused zero bytes: a 300-byte file asked for 4096 gives 300.
    head.resize(got);
    return head;
}

bool FolderAssets::has(std::string_view path) const
{
    try {
        std::error_code ec;
        return std::filesystem::exists(folder_ / checked_asset_path(path), ec);
    } catch (const InputError&) {
        return false;
    }
}

std::vector<ArtEntry> FolderAssets::art() const
{
    // A line for each of a few hundred drawings; far more is not a listing.
    constexpr std::size_t kMaxListingBytes = std::size_t{1} << 20;
    if (art_listing_)
        return parse_art_listing(read_regular_file(*art_listing_, kMaxListingBytes),
                                 art_listing_->string());
    namespace fs = std::filesystem;
    const fs::path art_folder = folder_ / "art";
    std::error_code ec;
    if (!fs::is_directory(art_folder, ec))
        throw InputError(art_folder.string() + ": the art folder is missing");
    std::vector<ArtEntry> out;
    for (const auto& dir : fs::directory_iterator(art_folder)) {
        if (!dir.is_directory()) continue;
        const std::string collection = dir.path().filename().string();
        for (const auto& f : fs::directory_iterator(dir.path())) {
            // The extension is compared by case, so "apple.SVG" is left out.
            if (!f.is_regular_file() || f.path().extension() != ".svg") continue;
            out.push_back({collection, f.path().stem().string(), std::nullopt});
        }
    }
    return out;
}

}  // namespace candy
