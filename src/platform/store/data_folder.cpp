#include "platform/store/data_folder.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace candy {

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

}  // namespace candy
