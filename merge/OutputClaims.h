#pragma once
// The files a merge writes in its output folder. A name is claimed by
// creating the file (O_CREAT|O_EXCL), never by testing for it, so merges
// side by side never share one. Every claimed name is recorded in a small
// marker file beside them, with the process id and its start time, so that
// a later merge (or the window's start) in that folder removes what a merge
// whose process no longer runs left behind — and nothing else: a file is
// removed only while it is still the very file the merge made (its inode
// and the time it was made, as an inode number is soon given again).
#include <functional>
#include <string>
#include <vector>

namespace velmora {

class TOutputClaims {
 public:
  TOutputClaims() = default;
  TOutputClaims(const TOutputClaims &) = delete;
  TOutputClaims &operator=(const TOutputClaims &) = delete;

  // Claims in `folder` from now on; what dead merges left there goes first.
  void Begin(const std::string &folder);
  // Creates `wanted`, or its first free "(New_n)" variant that `allowed`
  // accepts; returns the path, or "" with the system's reason in `error`.
  std::string Claim(const std::string &wanted,
                    const std::function<bool(const std::string &)> &allowed, std::string &error);
  // The claimed file is the user's now (the finished output): forgotten.
  void Release(const std::string &path);
  // Removes every claimed file that still exists, and the marker.
  void RemoveAll();
  // Whether anything is claimed.
  bool Empty() const { return files_.empty(); }

 private:
  struct TClaim {
    std::string Name;      // inside the folder
    std::string Identity;  // which file it is
  };
  void WriteMarker();

  std::string folder_;
  std::string marker_;
  std::vector<TClaim> files_;
};

// Removes the files and markers that merges whose processes no longer run
// left in `folder`; returns how many files went.
int RemoveDeadMergesLeftovers(const std::string &folder);

}  // namespace velmora
