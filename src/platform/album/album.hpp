// The candies kept as pictures: PNG files of 512 x 512 in a folder of their own (native:
// `candies/` beside the settings; web: the same folder in the browser's storage), named
// candy-NNNNNN.png, newest last by number. A picture is written under a temporary name and
// renamed into place, never over a file that is there, so a kill at any moment leaves the old
// set whole; at most `limit` are kept, the oldest going first. A file that is not such a
// picture is skipped, with one log line the first time it is met. Reading the shelf reads each
// file's header and end, never a whole file.
#pragma once

#include "platform/store/fwd.hpp"
#include "platform/system/fwd.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace candy {

class Album {
public:
    static constexpr std::size_t kLimit = 60;
    // The side of every picture the game keeps; a picture of another size is not one of them.
    static constexpr int kSide = 512;
    // The last number a name takes (nine digits); past it the pictures kept are numbered anew
    // from 1, in their order.
    static constexpr unsigned long kLastNumber = 999999999;

    struct Picture {
        std::string name;  // "candy-000042.png"
        std::filesystem::path file;
        int width = 0, height = 0;
    };

    // No folder: nothing is kept (a run with no data folder).
    Album() = default;
    // With an `owner`, nothing is written while the data folder is not this game's; without one
    // (tests, tools), the album is the folder's only writer.
    explicit Album(std::filesystem::path folder, Log* log = nullptr, std::size_t limit = kLimit,
                   DataFolder* owner = nullptr);

    // Keeps a PNG picture of kSide x kSide. False (and `error` says why; the set is as it was)
    // when it cannot.
    bool keep(const std::vector<std::uint8_t>& png, std::string& error);
    // The pictures on the shelf (at most `limit`), newest first.
    std::vector<Picture> pictures() const { return pictures(limit_); }
    // The newest `most` of them (a jar of a few: `pictures(3)`).
    std::vector<Picture> pictures(std::size_t most) const;
    std::optional<Picture> find(const std::string& name) const;
    bool remove(const std::string& name);
    void clear();

    // What an export did: the pictures copied, each file named like a candy that was not (and
    // why), and what stopped it (empty when nothing did).
    struct Export {
        std::size_t copied = 0;
        std::vector<std::string> skipped;
        std::string failure;
    };
    // Copies every picture into `folder` (made if missing), each written whole or not at all and
    // never through a link found there.
    Export export_to(const std::filesystem::path& folder) const;

    const std::filesystem::path& folder() const { return folder_; }
    std::size_t limit() const { return limit_; }
    std::size_t writes() const { return writes_; }

    // Tests: runs between the temporary file's writing and its rename; false fails the rename.
    void set_before_rename(std::function<bool()> hook) { before_rename_ = std::move(hook); }

    // The size of a PNG from its header, checked whole (signature, header chunk, end chunk).
    static std::optional<std::pair<int, int>> png_size(const std::vector<std::uint8_t>& bytes);
    // The bytes of `file` when it is a picture the game keeps; else none, and `why` ("is not a
    // picture", "is a picture of 4096 x 4096, not of the game's 512 x 512", ...). What a painter
    // decodes: never more than one picture's pixels.
    static std::optional<std::vector<std::uint8_t>> read_picture(const std::filesystem::path& file,
                                                                 std::string& why);

private:
    struct Entry {
        unsigned long number;
        std::filesystem::path file;
    };
    // The files named like candies, newest first; none (and `error`) when the folder cannot be
    // listed. A folder not made yet holds none.
    std::optional<std::vector<Entry>> files(std::string* error = nullptr) const;
    // Whether the album may write now (taking the data folder if it has become free).
    bool writable();
    void clear_leftovers();
    // Past the last number: the files are numbered anew from 1 in their order.
    bool renumber(std::vector<Entry>& newest_first, std::string& error);
    void skip(const std::filesystem::path& file, const std::string& why) const;

    std::filesystem::path folder_;
    Log* log_ = nullptr;
    std::size_t limit_ = kLimit;
    DataFolder* owner_ = nullptr;
    bool tidied_ = false;  // the leftovers of cut writes are cleared (at the first write)
    std::size_t writes_ = 0;
    mutable std::set<std::string> reported_;
    std::function<bool()> before_rename_;
};

}  // namespace candy
