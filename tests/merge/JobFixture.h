#pragma once
// A merge job with a listener that records its events, an output folder and
// a source folder below one temporary folder, and helpers that make a plan
// the way the command line makes one and run it to its end.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "merge/MergeJob.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Every event of a job, in order; each one wakes waiters on the main thread.
class RecordingListener : public TMergeListener {
 public:
  void PhaseChanged(TMergePhase phase) override;
  void SourceChanged(const TSourceStatus &status) override;
  void Progress(const TMergeProgressRecord &record) override;
  void Ended(const TMergeResultRecord &result) override;

  std::vector<TMergePhase> Phases() const;
  std::vector<TSourceStatus> Sources() const;
  std::optional<TMergeResultRecord> Result() const;
  // Every progress record told, in order.
  std::vector<TMergeProgressRecord> Records() const;
  // Called on the job's thread with each source status (null: nothing).
  std::function<void(const TSourceStatus &)> OnSource;

 private:
  mutable std::mutex lock_;
  std::vector<TMergePhase> phases_;
  std::vector<TSourceStatus> sources_;
  std::vector<TMergeProgressRecord> records_;
  std::optional<TMergeResultRecord> result_;
};

class JobFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // A plan of `preset` with its default entries for `files`, one source at
  // a time, into the output folder.
  TMergePlan Plan(int preset, const std::vector<std::string> &files) const;
  // Starts the plan and waits (serving the main thread) for its end.
  TMergeResultRecord Run(const TMergePlan &plan);
  // Waits for the end of a started merge.
  TMergeResultRecord WaitForEnd();
  // A copy in the source folder of a generated file made from `args`.
  std::string Source(const std::string &name, const std::vector<std::string> &args) const;
  // A 1-second 160x120 MPEG-1 program stream with sound.
  std::string ShortSource(const std::string &name) const;
  // A 20-second one, long enough to be stopped while it converts.
  std::string LongSource(const std::string &name) const;
  std::string Out(const std::string &name) const;
  // A copy of the file `made` in the source folder, named `name`.
  std::string CopyToSources(const std::string &name, const std::string &made) const;
  // The names in the output folder, sorted.
  std::vector<std::string> OutputFiles() const;

  TempDir dir;
  std::string outputFolder = dir.file("out");
  std::string sourceFolder = dir.file("src");
  RecordingListener events;
  TMergeJob job;
};

}  // namespace velmora::test
