// The stream-copy road: sources whose streams match are joined without
// re-encoding, straight into the output, with no intermediates.
#include <filesystem>

#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/MergeJob.h"
#include "merge/OutputPublish.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Collects each source's input file name in plan order; both the copy check and the join take this
// list, so the output follows the plan's order.
std::vector<std::string> SourcePaths(const TMergePlan &plan) {
  std::vector<std::string> paths;
  for (const TMergeSource &source : plan.Sources) paths.push_back(source.Input.FileName);
  return paths;
}

}  // namespace

bool TMergeJob::PrepareStreamCopy() {
  std::string problem;
  // Fails with NoLibraries and the loader's problem text before any folder is made or file
  // claimed.
  if (!LoadCopyJoinLibraries(problem)) return Fail(TMergeFailure::NoLibraries, "", problem);
  const std::string output = OutputPathOf(plan_);
  const std::string mismatch = CopyJoinMismatch(SourcePaths(plan_), FinalExtension(plan_.Preset));
  // A non-empty mismatch means the streams cannot be joined by copying; it is stored as the
  // result's detail under lock_ before Fail reports StreamsDiffer.
  if (!mismatch.empty()) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      result_.Detail = mismatch;
    }
    return Fail(TMergeFailure::StreamsDiffer, "", "");
  }
  std::error_code error;
  fs::create_directories(plan_.OutputFolder, error);
  // The create_directories error is not checked on its own: is_directory decides, and the error
  // code then carries the reason.
  if (!fs::is_directory(plan_.OutputFolder, error))
    return Fail(TMergeFailure::CannotWrite, plan_.OutputFolder, error.message());
  // Written under a hidden name of its own until it is finished.
  std::string why, written;
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    claims_.Begin(plan_.OutputFolder);
    // The filter refuses any name that is one of the sources, so the hidden temporary output never
    // overwrites an input.
    written = claims_.Claim(
        TemporaryOutputName(output), [&](const std::string &name) { return !IsSource(name); },
        why);
  }
  if (written.empty()) return Fail(TMergeFailure::CannotWrite, plan_.OutputFolder, why);
  std::lock_guard<std::mutex> guard(lock_);
  wantedOutput_ = output;
  temporaryOutput_ = written;
  return true;
}

void TMergeJob::RunStreamCopy() {
  SetPhase(TMergePhase::Encoding);
  // The join runs on the job's thread through the events queue, so RunStreamCopy returns as soon
  // as the phase is set.
  events_.Post([this] {
    TMergeResultRecord result;
    std::vector<std::string> paths;
    std::string written;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Everything the join needs is copied under lock_, so CopyJoin and the file checks run
      // without holding it.
      result = result_;
      result.Sources = plan_.Sources;
      paths = SourcePaths(plan_);
      written = temporaryOutput_;
    }
    const TCopyJoinResult copied = CopyJoin(paths, written);
    result.FinalFinished = copied.Finished;
    if (!copied.Finished) {
      result.Outcome = TMergeOutcome::Failed;
      result.Failure = TMergeFailure::Incomplete;
      result.FinalError = copied.Error;
    } else {
      result.Outcome = TMergeOutcome::Done;
      result.Check.durationUs = copied.DurationUs;
      std::error_code error;
      const auto size = fs::file_size(written, error);
      // A size that cannot be read is recorded as -1.
      result.Check.sizeBytes = error ? -1 : static_cast<std::int64_t>(size);
      PublishFinishedOutput(result);
    }
    // A part of a file made by a join that failed goes.
    RemoveClaimedFiles();
    // The result goes straight to Finish, which resets the phase and flags and tells the listener
    // Idle, then Ended.
    Finish(result);
  });
}

}  // namespace velmora
