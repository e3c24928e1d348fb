// The stream-copy road: sources whose streams match are joined without
// re-encoding, straight into the output, with no intermediates.
#include <filesystem>

#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/MergeJob.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SourcePaths(const TMergePlan &plan) {
  std::vector<std::string> paths;
  for (const TMergeSource &source : plan.Sources) paths.push_back(source.Input.FileName);
  return paths;
}

}  // namespace

bool TMergeJob::PrepareStreamCopy() {
  std::string problem;
  if (!LoadCopyJoinLibraries(problem)) return Fail(TMergeFailure::NoLibraries, "", problem);
  const std::string output = OutputPathOf(plan_);
  const std::string mismatch = CopyJoinMismatch(SourcePaths(plan_), FinalExtension(plan_.Preset));
  if (!mismatch.empty()) {
    TMergeResultRecord result;
    result.Outcome = TMergeOutcome::Failed;
    result.Failure = TMergeFailure::StreamsDiffer;
    result.Road = TMergeRoad::StreamCopy;
    result.Detail = mismatch;
    result.Sources = plan_.Sources;
    Finish(result);
    return false;
  }
  if (IsSource(output)) return Fail(TMergeFailure::OutputIsSource, output, "");
  std::error_code error;
  fs::create_directories(plan_.OutputFolder, error);
  if (!fs::is_directory(plan_.OutputFolder, error))
    return Fail(TMergeFailure::CannotSetUpSource, plan_.OutputFolder, error.message());
  std::lock_guard<std::mutex> guard(lock_);
  result_.OutputPath = output;
  return true;
}

void TMergeJob::RunStreamCopy() {
  SetPhase(TMergePhase::Encoding);
  events_.Post([this] {
    TMergeResultRecord result;
    std::vector<std::string> paths;
    {
      std::lock_guard<std::mutex> guard(lock_);
      result = result_;
      result.Sources = plan_.Sources;
      paths = SourcePaths(plan_);
    }
    const TCopyJoinResult copied = CopyJoin(paths, result.OutputPath);
    result.FinalFinished = copied.Finished;
    std::error_code error;
    if (!copied.Finished) {
      fs::remove(result.OutputPath, error);  // a part of a file, made by this join
      result.Outcome = TMergeOutcome::Failed;
      result.Failure = TMergeFailure::Incomplete;
      result.FinalError = copied.Error;
    } else {
      result.Outcome = TMergeOutcome::Done;
      result.Check.durationUs = copied.DurationUs;
      const auto size = fs::file_size(result.OutputPath, error);
      result.Check.sizeBytes = error ? -1 : static_cast<std::int64_t>(size);
    }
    Finish(result);
  });
}

}  // namespace velmora
