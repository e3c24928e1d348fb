/*
 * Runs a merge in three stages driven by the host's callbacks: Prepare claims and sets up one
 * intermediate output per source, Run starts the source tasks, and when the source run ends
 * SourcesEnded either stops with the intermediates kept or calls JoinAndEncode, which appends the
 * surviving intermediates into the first and starts a single output task on it. Progress and task
 * ends arrive through TaskProgress, TaskEnded and RunEnded, told apart by converter role. Step
 * indexes are shared with Steps: sources are 0 to n-1, the join is n and the encode is n+1. The
 * outcome gathers in the member fields until EndAfterJoin hands it to the host.
 */
#include "merge/IntermediatesRoad.h"

#include <algorithm>
#include <filesystem>

#include "libav/FFmpegLoader.h"
#include "media/TrackLengths.h"
#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/SourceChapters.h"
#include "merge/SourceTask.h"
#include "merge/WorkCost.h"

namespace velmora {

namespace fs = std::filesystem;

// Clamps the plan's concurrency to between 1 and the number of sources, e.g. 3 sources with
// concurrency 8 give 3; it yields 0 when concurrency is 0 or less, and with no sources a positive
// concurrency still gives 1.
int TIntermediatesRoad::Threads() const {
  const TMergePlan &plan = host_.Plan();
  const int count = static_cast<int>(plan.Sources.size());
  return plan.Concurrency > 0 ? std::max(1, std::min(count, plan.Concurrency)) : 0;
}

// Stops at the first source that cannot be set up, and intermediates already claimed for earlier
// sources stay recorded on the host.
bool TIntermediatesRoad::Prepare() {
  if (!host_.OpenSources(true)) return false;
  const TMergePlan &plan = host_.Plan();
  TFFmpegVCL &converter = host_.Converter(TConverterRole::Sources);
  // The audio format is worked out once from the plan, so every intermediate record is made with
  // the same one.
  const TMergeAudioFormat audio = MergeAudioFormat(plan);
  for (std::size_t i = 0; i < plan.Sources.size(); ++i) {
    const TMergeSource &source = plan.Sources[i];
    const int index = static_cast<int>(i);
    TOutputOptions record = IntermediateRecord(plan, source, audio);
    std::string why;
    const std::string out = host_.ClaimIntermediate(index, why);
    // An empty claimed path means no intermediate can be written there; the plan's output folder
    // is reported with the reason the claim gave.
    if (out.empty()) return host_.Refuse(TMergeFailure::CannotWrite, plan.OutputFolder, why);
    host_.SetIntermediate(index, record, out);
    if (!SetUpSourceOutput(host_, converter, index, source, record, out)) return false;
  }
  return true;
}

// The step order must match JoinStep and EncodeStep: one convert step per source at its own index,
// then the join at n and the encode at n+1. Example: sources of 60 s and 90 s give convert steps 0
// and 1, a join step over 150 s and an encode step over 150 s.
std::vector<TRoadStep> TIntermediatesRoad::Steps() const {
  const TMergePlan &plan = host_.Plan();
  std::vector<TRoadStep> steps;
  double total = 0;
  // Computed once from the source thread count and given to every convert step.
  const double converting = BusyProcessors(Threads(), 0);
  for (std::size_t i = 0; i < plan.Sources.size(); ++i) {
    const double seconds = plan.Sources[i].Media.DurationUs / 1e6;
    total += seconds;
    steps.push_back(
        {TMergeStepKind::ConvertSource, static_cast<int>(i), seconds, 1.0, converting});
  }
  steps.push_back({TMergeStepKind::Join, -1, total, kAppendCost, 1});
  steps.push_back({TMergeStepKind::EncodeOutput, -1, total, EncodeCost(FinalRecord(plan)),
                   BusyProcessors(1, plan.CodecThreads)});
  return steps;
}

void TIntermediatesRoad::Run() {
  host_.SetPhase(TMergePhase::Converting);
  host_.Working(TMergeStepKind::ConvertSource, true);
  host_.StartTasks(TConverterRole::Sources, Threads());
}

void TIntermediatesRoad::TaskProgress(TConverterRole role, int task, int currentMs, int totalMs) {
  if (role == TConverterRole::Output) {
    std::int64_t totalUs = 0;
    for (const TMergeSource &source : host_.Plan().Sources) totalUs += source.Media.DurationUs;
    // Encode progress is measured against the summed source durations: 30000 ms into 150 s of
    // sources gives 30000 * 1000 / 150000000 = 0.2; with no known length it reports 0.
    host_.StepDone(EncodeStep(), totalUs > 0 ? currentMs * 1000.0 / totalUs : 0);
    return;
  }
  // Source task numbers double as source and step indexes, so any task outside 0 to n-1 is
  // ignored.
  if (task < 0 || task >= JoinStep()) return;
  TellSourceProgress(host_, task, task, currentMs, totalMs);
}

void TIntermediatesRoad::TaskEnded(TConverterRole role, int task, const TTaskEnd &end) {
  if (role == TConverterRole::Output) {
    finalFinished_ = end.Finished;
    if (end.Exception) finalError_ = end.Message;
    return;
  }
  // An end that neither finished nor raised an exception leaves the source as it was.
  if (task < 0 || task >= JoinStep() || (!end.Finished && !end.Exception)) return;
  // Only the first entry of ReadUs is recorded for the source.
  if (!end.ReadUs.empty()) host_.SetSourceRead(task, end.ReadUs.front());
  TSourceStatus status = host_.Source(task);
  if (end.Finished) {
    status.State = TSourceState::Finished;
    status.Percent = 100;
    // The part's length is truncated to whole seconds, e.g. 90.7 s shows as 90.
    status.Seconds = static_cast<int>(PartLengthUs(host_.Plan().Sources[task]) / 1000000);
  } else {
    status.State = TSourceState::Failed;
  }
  // An exception's message is recorded whether or not the task also finished.
  if (end.Exception) host_.SetSourceError(task, end.Message);
  host_.SetSource(status);
  // A failed source has no more work either.
  host_.StepDone(task, 1);
}

void TIntermediatesRoad::RunEnded(TConverterRole role) {
  if (role == TConverterRole::Sources) {
    SourcesEnded();
    return;
  }
  host_.Working(TMergeStepKind::EncodeOutput, false);
  // The encode step is completed only for a finished encode without an error; otherwise it stays
  // where its progress left it.
  if (finalFinished_ && finalError_.empty()) host_.StepDone(EncodeStep(), 1);
  host_.Gate(TMergeGate::WorkEnded);
  EndAfterJoin();
}

void TIntermediatesRoad::SourcesEnded() {
  host_.Working(TMergeStepKind::ConvertSource, false);
  if (host_.StopAsked()) {
    // Only sources still converting or paused become Stopped; finished and failed ones keep their
    // state.
    for (int i = 0; i < JoinStep(); ++i) {
      TSourceStatus status = host_.Source(i);
      if (status.State != TSourceState::Converting && status.State != TSourceState::Paused)
        continue;
      status.State = TSourceState::Stopped;
      host_.SetSource(status);
    }
    // The intermediates stay: the merge may be run again.
    TRoadEnd end;
    end.KeepIntermediates = true;
    host_.End(end);
    return;
  }
  host_.Gate(TMergeGate::SourcesEnded);
  host_.SetPhase(TMergePhase::Joining);
  JoinAndEncode();
}

// Start offsets accumulate over the parts in order; a part without video or without audio gets -1
// for that kind and adds nothing to its running total. Example: video lengths 10 s, none and 5 s
// give starts 0, -1 and 10 s. Entries follow the parts, not the sources, so a skipped source
// shifts later indexes.
void TIntermediatesRoad::RecordPartStarts(const std::vector<std::string> &parts) {
  std::int64_t videoAt = 0, audioAt = 0;
  for (const std::string &part : parts) {
    const TTrackLengths made = ReadTrackLengths(part);
    videoStarts_.push_back(made.VideoUs >= 0 ? videoAt : -1);
    audioStarts_.push_back(made.AudioUs >= 0 ? audioAt : -1);
    videoAt += std::max<std::int64_t>(made.VideoUs, 0);
    audioAt += std::max<std::int64_t>(made.AudioUs, 0);
  }
}

bool TIntermediatesRoad::AppendIntermediates(const std::vector<std::string> &parts,
                                             std::string &why) {
  std::int64_t total = 0, appended = 0;
  std::error_code error;
  // Progress counts only the parts appended onto the first, since the first is not copied.
  for (std::size_t k = 1; k < parts.size(); ++k)
    total += static_cast<std::int64_t>(fs::file_size(parts[k], error));
  TAppendControl &control = host_.Appends();
  // The callback captures locals by reference, which is why it is cleared before this method
  // returns.
  control.OnAppended = [&](std::int64_t bytes) {
    appended += bytes;
    host_.StepDone(JoinStep(), total > 0 ? double(appended) / total : 1);
  };
  host_.Working(TMergeStepKind::Join, true);
  TAppendResult result = TAppendResult::Appended;
  // Every append goes into parts.front(), and the first result other than Appended ends the loop.
  // With one part or none nothing is appended and the join counts as complete.
  for (std::size_t k = 1; k < parts.size() && result == TAppendResult::Appended; ++k)
    result = AppendFile(parts.front(), parts[k], &control, &why);
  control.OnAppended = nullptr;
  host_.Working(TMergeStepKind::Join, false);
  if (result == TAppendResult::Appended) host_.StepDone(JoinStep(), 1);
  return result == TAppendResult::Appended;
}

void TIntermediatesRoad::JoinAndEncode() {
  const TMergePlan &plan = host_.Plan();
  // The intermediates that exist, in the sources' order: the first of them
  // becomes the joined file, so one missing intermediate loses only its own
  // source. A source that failed has none worth joining, whatever it left.
  std::vector<std::string> parts;
  std::vector<TChapterSource> chapters;
  for (const TMergeSource &source : plan.Sources) {
    const std::string &file = source.IntermediatePath;
    if (!source.Error.empty() || file.empty() || !FileExists(file)) continue;
    parts.push_back(file);
    chapters.push_back({source.Input.FileName, PartLengthUs(source)});
  }
  RecordPartStarts(parts);
  std::string why;
  const bool appended = AppendIntermediates(parts, why);
  host_.Gate(TMergeGate::JoinEnded);
  // Checked before the stop, so a reported append failure takes precedence over a stop.
  if (!why.empty()) {
    // A joined file short of a part would only fail its check later, for
    // another reason: the merge ends here with the system's own.
    TRoadEnd end;
    end.Failure = TMergeFailure::CannotWrite;
    end.FailedPath = parts.front();
    end.LibraryError = why;
    end.ReachedOutput = true;
    host_.End(end);
    return;
  }
  if (!appended || host_.StopAsked()) {
    EndAfterJoin();
    return;
  }
  // With no usable part the first source's intermediate path is tried, so the open below reports
  // that path.
  const std::string joined = parts.empty() ? plan.Sources.front().IntermediatePath : parts.front();
  TInputOptions input;
  InitInputOptions(input);
  input.FileName = joined;
  // Files recognised by IsDatFile are opened with the MPEG format forced, as listed sources are.
  if (IsDatFile(joined)) input.ForceFormat = "mpeg";
  TFFmpegVCL &converter = host_.Converter(TConverterRole::Output);
  const int task = converter.CreateTask(joined, &input);
  if (task < 0) {
    TRoadEnd end;
    end.Failure = TMergeFailure::CannotOpenJoined;
    end.FailedPath = joined;
    end.LibraryError = converter.LastError();
    host_.End(end);
    return;
  }
  // Written under a hidden name of its own; the output gets its name only
  // once it has passed its check.
  output_ = host_.ClaimOutput(why);
  if (output_.empty()) {
    finalSetupError_ = why;
    EndAfterJoin();
    return;
  }
  record_ = FinalRecord(plan);
  // Chapter lines are added only when the plan asks for them and the final extension can hold
  // them; each added block starts on a new line of ExtraOptions.
  if (plan.Chapters && HoldsChapters(FinalExtension(plan.Preset)))
    record_.ExtraOptions += "\n" + ChapterOptionLines(chapters);
  if (const std::string recorded = RecordingTimeOptionLine(plan); !recorded.empty())
    record_.ExtraOptions += "\n" + recorded;
  // Failures after the task is created are kept as a setup error and reported through EndAfterJoin
  // along with the output path that was claimed.
  if (!converter.SetTaskOutput(task, output_, &record_)) {
    finalSetupError_ = converter.LastError();
    EndAfterJoin();
    return;
  }
  host_.SetPhase(TMergePhase::Encoding);
  host_.Working(TMergeStepKind::EncodeOutput, true);
  host_.StartTasks(TConverterRole::Output, 1);
}

void TIntermediatesRoad::EndAfterJoin() {
  TRoadEnd end;
  // On the paths that end before any encode, finalFinished_ still holds its initial false, so
  // WorkFinished is false there.
  end.WorkFinished = finalFinished_ && finalError_.empty() && finalSetupError_.empty();
  end.FinalError = finalError_;
  end.FinalSetupError = finalSetupError_;
  end.Output = output_;
  end.Record = record_;
  end.VideoStartsUs = videoStarts_;
  end.AudioStartsUs = audioStarts_;
  end.ReachedOutput = true;
  host_.End(end);
}

}  // namespace velmora
