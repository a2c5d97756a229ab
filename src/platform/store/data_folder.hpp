// The data folder a game keeps its settings and candies in, written by one game at a time: two
// games started on one folder would each write back what they last read, and one would take
// the other's half-written files. The first game takes the folder (a lock on it that the system
// lets go of when that game ends, however it ends); a second one reads what is there, plays on
// without writing, and says so. A folder that takes no writes (read-only) is nobody's.
//
// In the browser each tab has a copy of its own (the page's storage is copied in at the start
// and out after each change): the lock here is none, and the page keeps the rule between tabs
// itself (candy_web.js: a second tab writes nothing back to the storage).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace candy {

class DataFolder {
public:
    // Makes the folder when it is missing and takes it when it can.
    explicit DataFolder(std::filesystem::path path);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether this game writes here.
    bool owned() const { return refusal_.empty(); }
    // Why it does not, for the log and for each write refused: "another game is using the data
    // folder DIR", "the data folder DIR is read-only (Read-only file system)".
    const std::string& refusal() const { return refusal_; }
    // Tries again to take the folder (the other game may have ended, the folder been made
    // writable): true once it is this game's. Some system calls; callers space their tries.
    bool claim();

private:
    std::filesystem::path path_;
    int lock_ = -1;
    std::string refusal_;
};

// The user's data folder of a desktop game: $XDG_DATA_HOME/APP (an empty one is as unset), else
// ~/.local/share/APP, else .APP in the working folder. SDL's pref path with no organisation
// names the same folder in the usual cases (platform/backend/sdl: sdl_pref_path, which a
// phone's build asks).
std::filesystem::path desktop_data_folder(const std::string& app);

// Whether writing `file` would put something inside `folder` (through any link on the way,
// or a link under the file's own name): a script's screenshot must never land on the settings.
bool is_inside_folder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace candy
