#include "merge/OutputClaims.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "merge/FileNames.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char *kMarkerPrefix = ".velmora-merge-";
constexpr const char *kMarkerSuffix = ".claims";
// A marker's new list is written under the marker's name with this added,
// then renamed over it.
constexpr const char *kUpdateSuffix = ".new";

// A process's start time in clock ticks since boot ("" when it does not run),
// which tells a process from a later one that got the same id. A process
// that has ended and only waits to be reaped (a zombie, which it stays for
// good where nothing reaps orphans) runs no more.
std::string StartTimeOf(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return {};
  // The fields after the command name, which is in brackets and may hold spaces.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // The first is the state; field 22 of the line is the 20th after the name.
  if (!(fields >> field) || field == "Z" || field == "X") return {};
  for (int i = 1; i < 20 && fields >> field; ++i) {
  }
  return field;
}

bool Runs(long pid, const std::string &startTime) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  return StartTimeOf(pid) == startTime;
}

// A name of the folder itself: no folder part, no way out of it.
bool PlainName(const std::string &name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Which file a path names: its inode and, where the file system keeps it,
// its birth time ("" when there is no such file). A word without spaces.
std::string IdentityAt(int folder, const char *path, int flags) {
  struct statx info {};
  if (::statx(folder, path, flags, STATX_INO | STATX_BTIME, &info) != 0) return {};
  std::string identity = std::to_string(info.stx_ino);
  if (info.stx_mask & STATX_BTIME)
    identity += ":" + std::to_string(info.stx_btime.tv_sec) + "." +
                std::to_string(info.stx_btime.tv_nsec);
  return identity;
}

std::string IdentityOf(const std::string &path) {
  return IdentityAt(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

}  // namespace

void TOutputClaims::Begin(const std::string &folder) {
  folder_ = folder;
  files_.clear();
  const long pid = static_cast<long>(::getpid());
  marker_ = (fs::path(folder) / (kMarkerPrefix + std::to_string(pid) + "-" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
                                 kMarkerSuffix))
                .string();
  RemoveDeadMergesLeftovers(folder);
}

std::string TOutputClaims::Claim(const std::string &wanted,
                                 const std::function<bool(const std::string &)> &allowed,
                                 std::string &error) {
  std::string claimed;
  int failure = 0;
  // Where the file system can, the file is made without a name and listed
  // before it gets one, so that a merge killed at any moment leaves no file
  // that its list does not name; elsewhere it is listed just after.
  int unnamed = ::open(fs::path(wanted).parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                       0644);
  const std::string unnamedIdentity = unnamed >= 0 ? IdentityAt(unnamed, "", AT_EMPTY_PATH) : "";
  const std::string unnamedPath = "/proc/self/fd/" + std::to_string(unnamed);
  FirstUsableName(wanted, false, [&](const std::string &name, bool) {
    if (!allowed(name)) return false;
    const std::string plain = fs::path(name).filename().string();
    if (unnamed >= 0) {
      files_.push_back({plain, unnamedIdentity});
      WriteMarker();
      if (::linkat(AT_FDCWD, unnamedPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        claimed = name;
        return true;
      }
      const int why = errno;
      files_.pop_back();
      if (why == EEXIST) return false;  // taken: the next name
      // No name for the unnamed file here: made under its name instead.
      ::close(unnamed);
      unnamed = -1;
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Taken: the next name. Anything else: no name in this folder will do.
      if (errno == EEXIST) return false;
      failure = errno;
      return true;
    }
    ::close(fd);
    claimed = name;
    files_.push_back({plain, IdentityOf(name)});
    return true;
  });
  if (unnamed >= 0) ::close(unnamed);
  WriteMarker();
  if (claimed.empty()) {
    error = fs::path(wanted).parent_path().string() + ": " + std::strerror(failure);
    return {};
  }
  return claimed;
}

void TOutputClaims::Release(const std::string &path) {
  const std::string name = fs::path(path).filename().string();
  files_.erase(std::remove_if(files_.begin(), files_.end(),
                              [&](const TClaim &claim) { return claim.Name == name; }),
               files_.end());
  WriteMarker();
}

void TOutputClaims::RemoveAll() {
  std::error_code error;
  for (const TClaim &claim : files_) {
    const fs::path path = fs::path(folder_) / claim.Name;
    if (IdentityOf(path.string()) == claim.Identity) fs::remove(path, error);
  }
  files_.clear();
  if (!marker_.empty()) fs::remove(marker_, error);
}

void TOutputClaims::WriteMarker() {
  if (marker_.empty()) return;
  std::error_code error;
  if (files_.empty()) {
    fs::remove(marker_, error);
    return;
  }
  // Renamed over the old list once whole, so that a merge killed meanwhile
  // leaves a list that names its files, never an empty one.
  const std::string update = marker_ + kUpdateSuffix;
  {
    const long pid = static_cast<long>(::getpid());
    std::ofstream out(update, std::ios::trunc);
    out << pid << " " << StartTimeOf(pid) << "\n";
    for (const TClaim &claim : files_) out << claim.Identity << " " << claim.Name << "\n";
  }
  fs::rename(update, marker_, error);
}

int RemoveDeadMergesLeftovers(const std::string &folder) {
  int removed = 0;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(folder, error)) {
    const std::string marker = entry.path().filename().string();
    const std::string update = std::string(kMarkerSuffix) + kUpdateSuffix;
    const bool updating = marker.size() > update.size() &&
                          marker.compare(marker.size() - update.size(), update.size(), update) == 0;
    if (marker.rfind(kMarkerPrefix, 0) != 0 || (FileExtension(marker) != kMarkerSuffix && !updating))
      continue;
    std::ifstream in(entry.path());
    long pid = 0;
    std::string startTime;
    if (!(in >> pid >> startTime)) {
      // A list cut short names nothing; the process id in its name tells
      // whether the merge that wrote it still runs.
      std::error_code gone;
      if (StartTimeOf(std::atol(marker.c_str() + std::strlen(kMarkerPrefix))).empty())
        fs::remove(entry.path(), gone);
      continue;
    }
    if (Runs(pid, startTime)) continue;
    std::string line;
    std::getline(in, line);
    std::string identity;
    while (in >> identity && in.get() == ' ' && std::getline(in, line)) {
      const fs::path path = fs::path(folder) / line;
      std::error_code gone;
      if (PlainName(line) && IdentityOf(path.string()) == identity && fs::remove(path, gone))
        ++removed;
    }
    std::error_code gone;
    fs::remove(entry.path(), gone);
  }
  return removed;
}

}  // namespace velmora
