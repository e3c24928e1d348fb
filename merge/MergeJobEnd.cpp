// The one end of every merge: whatever road it took and however it ended,
// the road's end becomes the outcome here, the output is checked and
// published (or what the merge claimed is removed), and the listener is
// told, once.
#include <algorithm>

#include "merge/FileNames.h"
#include "merge/MergeJob.h"
#include "merge/OutputExpectation.h"
#include "merge/OutputPublish.h"

namespace velmora {

void TMergeJob::End(TRoadEnd end) {
  bool stopAsked = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // From here on a stop comes too late.
    if (ending_ || !active_) return;
    ending_ = true;
    stopAsked = stopRequested_;
  }
  if (closing_) return;
  TMergeResultRecord result = Outcome(end, stopAsked);
  // Whatever is not the user's output now goes: the intermediates, and the
  // output of a merge that was stopped or failed. A merge stopped before its
  // join keeps its intermediates until the next merge or a cleared list.
  if (!(result.Outcome == TMergeOutcome::Stopped && end.KeepIntermediates)) RemoveClaimedFiles();
  Finish(result);
}

TMergeResultRecord TMergeJob::Outcome(const TRoadEnd &end, bool stopAsked) {
  TMergeResultRecord result;
  {
    std::lock_guard<std::mutex> guard(lock_);
    result.Road = plan_.Road;
    result.Sources = plan_.Sources;
    result.FailedKind = result_.FailedKind;
  }
  result.Failure = end.Failure;
  result.FailedPath = end.FailedPath;
  result.LibraryError = end.LibraryError;
  result.Detail = end.Detail;
  result.FinalSetupError = end.FinalSetupError;
  result.FinalError = end.FinalError;
  result.FinalFinished = end.WorkFinished;
  result.EndedAfterJoin = end.ReachedOutput;
  result.Fallback = end.Fallback;
  bool sourceFailed = false;
  for (const TMergeSource &source : result.Sources) sourceFailed |= !source.Error.empty();
  if (end.Failure != TMergeFailure::None) {
    result.Outcome = TMergeOutcome::Failed;
  } else if (stopAsked && !end.WorkFinished) {
    result.Outcome = TMergeOutcome::Stopped;
  } else if (!end.WorkFinished || sourceFailed || !end.FinalSetupError.empty()) {
    result.Outcome = TMergeOutcome::Failed;
    result.Failure = TMergeFailure::Incomplete;
  } else {
    // The work is whole: a stop that came meanwhile is too late to lose it.
    result.StopCameLate = stopAsked;
    CheckAndPublish(end, result);
  }
  return result;
}

void TMergeJob::CheckAndPublish(const TRoadEnd &end, TMergeResultRecord &result) {
  // The check reads the whole tail of the file; each source counts with
  // what could be read of it.
  std::vector<TSourceMedia> media;
  for (const TMergeSource &source : result.Sources) {
    media.push_back(source.Media);
    media.back().DurationUs = PartLengthUs(source);
  }
  TMergeExpectation expected = ExpectedOutput(end.Record, end.Output, media);
  expected.videoStartsUs = end.VideoStartsUs;
  expected.audioStartsUs = end.AudioStartsUs;
  result.Check = CheckMergedFile(end.Output, expected);
  result.Checked = true;
  if (!result.Check.Passed()) {
    result.Outcome = TMergeOutcome::Failed;
    result.Failure = TMergeFailure::Check;
    return;
  }
  Gate(TMergeGate::Checked);
  std::string wanted;
  TFileExistsRule rule;
  {
    std::lock_guard<std::mutex> guard(lock_);
    wanted = wantedOutput_;
    rule = plan_.FileExists;
  }
  std::string why;
  const std::string published = PublishOutput(
      end.Output, wanted, rule, [&](const std::string &name) { return !IsSource(name); }, why);
  if (published.empty()) {
    result.Outcome = TMergeOutcome::Failed;
    result.Failure = TMergeFailure::CannotWrite;
    result.FailedPath = wanted;
    result.LibraryError = why;
    return;
  }
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    claims_.Release(end.Output);
  }
  // An output that holds only what could be read of a source is kept, and
  // says so.
  const bool readShort = std::any_of(result.Sources.begin(), result.Sources.end(),
                                     [](const TMergeSource &source) { return ReadShort(source); });
  result.Outcome = readShort ? TMergeOutcome::DoneWithWarnings : TMergeOutcome::Done;
  result.OutputPath = published;
  Gate(TMergeGate::Published);
}

void TMergeJob::Finish(const TMergeResultRecord &result) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    phase_ = TMergePhase::Idle;
    paused_ = false;
    active_ = running_ = false;
    result_ = result;
    if (result.Outcome == TMergeOutcome::Done ||
        result.Outcome == TMergeOutcome::DoneWithWarnings) {
      progress_.Done = progress_.StepDone = 1;
      progress_.Step = progress_.Steps;
      progress_.LeftSeconds = 0;
    }
    progress_.Paused = false;
  }
  Tell([&](TMergeListener &l) { l.PhaseChanged(TMergePhase::Idle); });
  Tell([&](TMergeListener &l) { l.Ended(result); });
}

}  // namespace velmora
