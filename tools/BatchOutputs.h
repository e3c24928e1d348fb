#pragma once
// A batch merge's output on disk: how it was when its merge finished (so a
// later run keeps it only while it is unchanged), and, for a merge whose run
// died after the output got its name but before the run wrote that down,
// which file that output is.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/BatchManifest.h"

namespace velmora {

// An output as its merge left it.
struct TOutputPrint {
  std::int64_t Size = -1;  // -1: no such file
  std::string Modified;    // "seconds.nanoseconds"
  std::string Sample;      // a hash of its first and last MiB
  bool operator==(const TOutputPrint &) const = default;
};

TOutputPrint PrintOfOutput(const std::string &path);

// A file of the output folder under one of the names a merge's output can
// get, and which file it is (its inode, modification time and size).
struct TNamedFile {
  std::string Path;
  std::string Identity;
  bool operator==(const TNamedFile &) const = default;
};

// The names a merge's output can get: ALL_ + one of its sources' names (a
// sort may put any first) with the preset's extension, with or without a
// "(New_n)" mark. None when its preset is unknown.
class TOutputNames {
 public:
  explicit TOutputNames(const TBatchMerge &merge);
  bool Matches(const std::string &fileName) const;
  // The files of the output folder that have one of the names.
  std::vector<TNamedFile> Existing() const;

 private:
  std::string folder_;
  std::vector<std::string> bases_;  // without the extension and any mark
  std::string extension_;
};

// The one file among `names` that is new or changed since `before` and that
// `taken` (the outputs other merges recorded) does not hold; "" when there
// is none, or more than one and so no telling which.
std::string UnrecordedOutput(const TOutputNames &names, const std::vector<TNamedFile> &before,
                             const std::vector<std::string> &taken);

}  // namespace velmora
