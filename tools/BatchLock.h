#pragma once
// An exclusive advisory lock (flock) on a file, taken for as long as the
// object lives. The system drops it when the process ends in any way, also
// by kill -9, so no lock outlives its holder. The file is removed while the
// lock is still held; a taker checks that the file it locked is still the
// one under the name, so a removed file never gives the lock to two.
#include <string>

namespace velmora {

class TFileLock {
 public:
  enum class TWait { No, Yes };

  TFileLock() = default;
  // Takes the lock of `path` (made, with its folder, when missing); with
  // TWait::No it is not held when another process holds it. `error` says
  // why a lock could not be tried at all (Failed()).
  TFileLock(const std::string &path, TWait wait);
  ~TFileLock();
  TFileLock(TFileLock &&other) noexcept;
  TFileLock &operator=(TFileLock &&other) noexcept;
  TFileLock(const TFileLock &) = delete;
  TFileLock &operator=(const TFileLock &) = delete;

  bool Held() const { return fd_ >= 0; }
  // Not held, and not because another process holds it.
  bool Failed() const { return !error_.empty(); }
  const std::string &Error() const { return error_; }

 private:
  void Release();

  std::string path_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace velmora
