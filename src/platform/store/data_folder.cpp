#include "platform/store/data_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace candy {

std::filesystem::path desktop_data_folder(const std::string& app)
{
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / app;
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / app;
    return std::filesystem::current_path() / ("." + app);
}

DataFolder::DataFolder(std::filesystem::path path) : path_(std::move(path))
{
    claim();
}

DataFolder::~DataFolder()
{
    if (lock_ >= 0) ::close(lock_);
}

bool DataFolder::claim()
{
    if (lock_ >= 0) return true;
    const std::string shown = "the data folder " + path_.string();
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    if (ec) {
        refusal_ = shown + " cannot be made (" + ec.message() + ")";
        return false;
    }
    // A folder that takes no writes is said to be one once, at the start, rather than in a
    // failure for each setting and each candy.
    if (::access(path_.c_str(), W_OK) != 0) {
        refusal_ = shown + " is read-only (" + std::strerror(errno) + ")";
        return false;
    }
    // The lock is on the folder itself: no file of its own to make, to leave behind or to find
    // something planted in the place of.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        refusal_ = shown + " cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
#ifndef __EMSCRIPTEN__
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        refusal_ = "another game is using " + shown;
        return false;
    }
    // Any other failure is a file system without locks (some network ones): the folder is
    // written unguarded there, as it always was.
#endif
    lock_ = fd;
    refusal_.clear();
    return true;
}

namespace {

// The path with every link that exists on it followed, "." and ".." gone, no trailing slash.
std::filesystem::path resolved(const std::filesystem::path& p)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    if (ec) absolute = p;
    std::filesystem::path out = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) out = absolute.lexically_normal();
    if (!out.has_filename() && out.has_parent_path() && out != out.root_path())
        out = out.parent_path();
    return out;
}

}  // namespace

bool is_inside_folder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    const std::filesystem::path f = resolved(file), d = resolved(folder);
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi)
        if (fi == f.end() || *fi != *di) return false;
    return true;
}

}  // namespace candy
