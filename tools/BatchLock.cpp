#include "tools/BatchLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace velmora {

namespace fs = std::filesystem;

TFileLock::TFileLock(const std::string &path, TWait wait) : path_(path) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
      // The folder goes when the last run of a manifest ends; made again.
      std::error_code made;
      fs::create_directories(fs::path(path).parent_path(), made);
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
      error_ = path + ": " + std::strerror(errno);
      return;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | (wait == TWait::No ? LOCK_NB : 0));
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      if (errno != EWOULDBLOCK) error_ = path + ": " + std::strerror(errno);
      ::close(fd);
      return;
    }
    // The holder before us may have removed the file after we opened it:
    // then the lock is on a file nobody else will look at, and we try again.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

TFileLock::~TFileLock() { Release(); }

TFileLock::TFileLock(TFileLock &&other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_)) {}

TFileLock &TFileLock::operator=(TFileLock &&other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::move(other.error_);
  }
  return *this;
}

void TFileLock::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace velmora
