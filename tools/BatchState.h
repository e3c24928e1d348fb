#pragma once
// What the runs of a batch have done, in a state file beside the manifest:
// FILE.json.state for a run of the whole manifest, FILE.json.shard-K-of-N.state
// for a run of shard K of N. Each finished merge is recorded with its output
// and its check; each merge is also recorded when it starts, with the files
// under its output's names that were there before, so that a run that died
// after the output got its name is not made to merge it again. A merge is
// known by the hash of its entry, so that moving entries about in the
// manifest runs none again; its place is recorded too. The file is
// rewritten whole under a lock, through a temporary name and a rename, so a
// crash leaves either the old file or the new one.
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/BatchOutputs.h"

namespace velmora {

struct TStateRecord {
  enum class TStage { Started, Done };
  int Merge = 0;         // its place in the manifest when it was recorded
  std::string Identity;  // the hash of its entry
  TStage Stage = TStage::Started;
  std::string At;  // when, in UTC ("2024-05-01T10:00:00Z")
  // Done: the output, how it was, and its check's verdict.
  std::string Output;
  TOutputPrint Print;
  std::string Check;
  // Started: the files under the output's names before the merge began.
  std::vector<TNamedFile> Before;
};

// A state file that cannot be read or written; the message names it.
class TStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBatchState {
 public:
  // The state of the run of shard `index` of `count` (1 of 1: the whole).
  TBatchState(const std::string &manifestPath, int index, int count);

  const std::string &Path() const { return path_; }
  // Every record in the state files of every run of the manifest, this
  // run's first. Raises TStateError.
  std::vector<TStateRecord> ReadAll() const;
  // Puts `record` in the place of this run's record of its merge (the same
  // identity), or removes that record. Raise TStateError.
  void Put(const TStateRecord &record);
  void Forget(const std::string &identity);

 private:
  template <typename Change>
  void Rewrite(Change change);

  std::string manifest_;
  std::string path_;
  std::string lock_;
};

// The folder of a manifest's locks: FILE.json.lock.d beside it.
std::string BatchLockFolder(const std::string &manifestPath);

// The current time for the records.
std::string UtcNow();

}  // namespace velmora
