/*
 * Fingerprints a merge's output file and finds, by name, the file a merge produced in its output
 * folder. PrintOfOutput records size, modification time and a hash of the head and tail, so a
 * later comparison shows whether the file changed. TOutputNames derives from the merge's preset
 * and sources the names its output may carry. Existing lists the folder's matching files with an
 * inode, time and size identity. UnrecordedOutput compares that listing against a snapshot taken
 * before the merge started.
 */
#include "tools/BatchOutputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/PresetChoice.h"
#include "merge/PresetTable.h"
#include "tools/ContentHash.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSampleBytes = 1 << 20;

// The nanoseconds are zero-padded to nine digits: 5 s and 42 ns give "5.000000042".
std::string Nanoseconds(const struct timespec &time) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(time.tv_sec), time.tv_nsec);
  return text;
}

// Adds `length` bytes from `offset` of the open file to the hash.
void HashRange(int fd, off_t offset, std::size_t length, TContentHash &hash) {
  std::string buffer(64 * 1024, '\0');
  while (length > 0) {
    const ssize_t got = ::pread(fd, buffer.data(), std::min(length, buffer.size()), offset);
    if (got <= 0) return;
    hash.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    offset += got;
    length -= static_cast<std::size_t>(got);
  }
}

// Empty when stat fails; Existing drops such files.
std::string IdentityOf(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_ino) + ":" + Nanoseconds(info.st_mtim) + ":" +
         std::to_string(info.st_size);
}

}  // namespace

TOutputPrint PrintOfOutput(const std::string &path) {
  TOutputPrint print;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened, or one that is not a regular file, keeps Size -1.
  if (fd < 0) return print;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    print.Size = info.st_size;
    print.Modified = Nanoseconds(info.st_mtim);
    TContentHash hash;
    const auto size = static_cast<std::size_t>(info.st_size);
    HashRange(fd, 0, std::min(size, kSampleBytes), hash);
    // The tail never overlaps the head. For a 1.5 MiB file the head is the first 1 MiB and the
    // tail the remaining 0.5 MiB. A file of 1 MiB or less is hashed once, whole.
    if (size > kSampleBytes) {
      const std::size_t tail = std::min(size - kSampleBytes, kSampleBytes);
      HashRange(fd, static_cast<off_t>(size - tail), tail, hash);
    }
    print.Sample = hash.Hex();
  }
  ::close(fd);
  return print;
}

TOutputNames::TOutputNames(const TBatchMerge &merge) : folder_(merge.OutputFolder) {
  // An empty preset is looked up as "0". An unknown preset leaves the extension empty, so Matches
  // refuses every name.
  const int preset = MatchPreset(OutputPresetNames(), merge.Preset.empty() ? "0" : merge.Preset);
  if (preset < 0) return;
  extension_ = FinalExtension(preset);
  for (const std::string &source : merge.Sources) {
    // The source's name without its extension, cut at any mark it already carries; duplicate bases
    // are kept once.
    std::string base = "ALL_" + WithExtension(fs::path(source).filename().string(), "");
    if (const auto mark = base.find(kNewNameMark); mark != std::string::npos) base.resize(mark);
    if (std::find(bases_.begin(), bases_.end(), base) == bases_.end()) bases_.push_back(base);
  }
}

bool TOutputNames::Matches(const std::string &fileName) const {
  const std::string_view name(fileName);
  // The name must be longer than the extension, so a bare extension never matches.
  if (extension_.empty() || name.size() <= extension_.size() ||
      name.substr(name.size() - extension_.size()) != extension_)
    return false;
  const std::string_view stem = name.substr(0, name.size() - extension_.size());
  const std::string_view mark(kNewNameMark);
  for (const std::string &base : bases_) {
    if (stem == base) return true;
    if (stem.substr(0, base.size()) != base) continue;
    // base + "(New_" + a number from 1 + ")"
    std::string_view rest = stem.substr(base.size());
    // The rest must be at least the mark plus two characters, which leaves room for one digit and
    // the closing parenthesis.
    if (rest.substr(0, mark.size()) != mark || rest.size() < mark.size() + 2 || rest.back() != ')')
      continue;
    const std::string_view number = rest.substr(mark.size(), rest.size() - mark.size() - 1);
    // A leading '0' is refused, which rules out "0" and padded numbers such as "01".
    if (number[0] != '0' &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return false;
}

std::vector<TNamedFile> TOutputNames::Existing() const {
  std::vector<TNamedFile> files;
  std::error_code error;
  // The error_code overload means a missing or unreadable folder yields an empty list instead of
  // throwing.
  for (const auto &entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    if (!Matches(name)) continue;
    const std::string path = entry.path().string();
    if (std::string identity = IdentityOf(path); !identity.empty())
      files.push_back({path, std::move(identity)});
  }
  // Sorting by path makes the list the same from run to run, whatever order the folder lists its
  // files in.
  std::sort(files.begin(), files.end(),
            [](const TNamedFile &a, const TNamedFile &b) { return a.Path < b.Path; });
  return files;
}

std::string UnrecordedOutput(const TOutputNames &names, const std::vector<TNamedFile> &before,
                             const std::vector<std::string> &taken) {
  std::string found;
  for (const TNamedFile &file : names.Existing()) {
    // A file counts as new when its path-and-identity pair is not in `before`; a changed inode,
    // time or size makes it new.
    if (std::find(before.begin(), before.end(), file) != before.end()) continue;
    if (std::find(taken.begin(), taken.end(), file.Path) != taken.end()) continue;
    // A second candidate makes the answer ambiguous, so the function gives none.
    if (!found.empty()) return {};
    found = file.Path;
  }
  return found;
}

}  // namespace velmora
