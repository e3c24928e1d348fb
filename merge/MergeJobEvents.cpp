// The merge as its converters' events drive it, on the job's own thread:
// each source's progress and end, the join of the intermediates and the
// start of the final encode, its progress, and the end of the merge with the
// check of its output.
#include <filesystem>

#include "libav/MainThread.h"
#include "media/MergedFileCheck.h"
#include "media/TrackLengths.h"
#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/MergeJob.h"
#include "merge/OutputExpectation.h"
#include "merge/OutputPublish.h"
#include "merge/ProgressPercent.h"
#include "merge/SourceChapters.h"

namespace velmora {

namespace fs = std::filesystem;

void TMergeJob::ConnectConverters() {
  SourceConverter.OnLog = [this](int index, TLogLevel level, const std::string &message) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (capturing_) createLog_.push_back(message);
    }
    Tell([&](TMergeListener &l) { l.Log(index, level, message); });
  };
  // Library lines logged on the main thread belong to no task and reach
  // every converter; the source converter passes them on already.
  JoinConverter.OnLog = [this](int index, TLogLevel level, const std::string &message) {
    if (index < 0 && TMainThread::IsMainThread()) return;
    Tell([&](TMergeListener &l) { l.Log(index, level, message); });
  };
  // The other events are handed to the job's thread: the converters call
  // here with their event lock held.
  SourceConverter.OnProgress = [this](int index, int, int, int current, float, float, std::int64_t,
                                      int total) {
    events_.Post([=, this] { SourceProgress(index, current, total); });
  };
  SourceConverter.OnTerminate = [this](int index, bool finished, bool exception,
                                       const std::string &message) {
    events_.Post([=, this] { SourceTerminated(index, finished, exception, message); });
  };
  JoinConverter.OnProgress = [this](int, int, int, int current, float, float, std::int64_t, int) {
    events_.Post([=, this] { EncodeProgress(current); });
  };
  JoinConverter.OnTerminate = [this](int index, bool finished, bool exception,
                                     const std::string &message) {
    events_.Post([=, this] { EncodeTerminated(index, finished, exception, message); });
  };
}

void TMergeJob::ReportSource(const TSourceStatus &status) {
  Tell([&](TMergeListener &l) { l.SourceChanged(status); });
}

// ---- The sources ------------------------------------------------------------------

void TMergeJob::SourceProgress(int index, int currentMs, int totalMs) {
  if (!sourceRunActive_ || closing_) return;
  TSourceStatus status;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (index < 0 || index >= static_cast<int>(sources_.size())) return;
    TSourceStatus &source = sources_[index];
    source.Seconds = currentMs / 1000;
    source.Percent = ProgressPercent(currentMs, totalMs);
    // A report that was on its way when the sources were paused keeps the
    // source's state.
    if (phase_ != TMergePhase::Paused) source.State = TSourceState::Converting;
    status = source;
  }
  status.Progress = true;
  ReportSource(status);
}

void TMergeJob::SourceTerminated(int index, bool finished, bool exception,
                                 const std::string &message) {
  if (!sourceRunActive_ || closing_) return;
  if (index < 0) {
    SourcesEnded();
    return;
  }
  TSourceStatus status;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= static_cast<int>(sources_.size())) return;
    TSourceStatus &source = sources_[index];
    if (finished) {
      source.Percent = 100;
      source.State = TSourceState::Finished;
    } else if (exception) {
      source.State = TSourceState::Failed;
    }
    if (exception) plan_.Sources[index].Error = message;
    status = source;
  }
  if (finished || exception) ReportSource(status);
}

void TMergeJob::SourcesEnded() {
  sourceRunActive_ = false;
  bool stopped = false;
  std::vector<TSourceStatus> ended;
  TMergeResultRecord result;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopped = stopRequested_;
    if (stopped) {
      for (TSourceStatus &source : sources_) {
        if (source.State != TSourceState::Converting && source.State != TSourceState::Paused)
          continue;
        source.State = TSourceState::Stopped;
        ended.push_back(source);
      }
      result = result_;
      result.Outcome = TMergeOutcome::Stopped;
      result.Sources = plan_.Sources;
    } else if (phase_ == TMergePhase::Paused) {
      // A pause that came as the last source ended pauses the join.
      joinPaused_ = true;
      appendControl_.SetPaused(true);
    }
  }
  if (stopped) {
    // The intermediates stay: the merge may be run again.
    for (const TSourceStatus &source : ended) ReportSource(source);
    Finish(result);
    return;
  }
  SetPhase(TMergePhase::Joining);
  JoinAndEncode();
}

// ---- The join and the final encode -----------------------------------------------------

void TMergeJob::JoinAndEncode() {
  // The intermediates that exist, in the sources' order: the first of them
  // becomes the joined file, so one missing intermediate loses only its own
  // source.
  std::vector<std::string> parts;
  std::vector<TChapterSource> chapters;
  for (const TMergeSource &source : plan_.Sources) {
    const std::string &file = source.IntermediatePath;
    // A source that failed has no intermediate worth joining, whatever it
    // left behind.
    if (!source.Error.empty() || file.empty() || !FileExists(file) || IsSource(file)) continue;
    parts.push_back(file);
    chapters.push_back({source.Input.FileName, source.Media.DurationUs});
  }
  RecordPartStarts(parts);
  for (std::size_t k = 1; k < parts.size(); ++k) {
    std::string error;
    const TAppendResult appended = AppendFile(parts.front(), parts[k], &appendControl_, &error);
    if (appended == TAppendResult::Stopped) break;
    if (appended == TAppendResult::Failed)
      Tell([&](TMergeListener &l) { l.AppendFailed(error); });
  }
  bool stopped = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopped = stopRequested_;
  }
  if (stopped || closing_) {
    // Stopped during the appends: the merge ends without a final task.
    EncodeEnded();
    return;
  }
  const std::string joined =
      parts.empty() ? (plan_.Sources.empty() ? "" : plan_.Sources[0].IntermediatePath)
                    : parts.front();
  TInputOptions input;
  InitInputOptions(input);
  input.FileName = joined;
  if (IsDatFile(joined)) input.ForceFormat = "mpeg";
  const int task = JoinConverter.CreateTask(joined, &input);
  if (task < 0) {
    const std::string error = JoinConverter.LastError();
    Fail(TMergeFailure::CannotOpenJoined, joined, error);
    return;
  }
  const std::string extension = FinalExtension(plan_.Preset);
  const std::string wanted = OutputPathOf(plan_);
  // Written under a hidden name of its own; the output gets its name only
  // once it has passed its check.
  std::string why;
  std::string output;
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    output = claims_.Claim(
        TemporaryOutputName(wanted), [&](const std::string &name) { return !IsSource(name); },
        why);
  }
  if (output.empty()) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      result_.FinalSetupError = why;
    }
    EncodeEnded();
    return;
  }
  TOutputOptions record = FinalRecord(plan_);
  if (plan_.Chapters && HoldsChapters(extension))
    record.ExtraOptions += "\n" + ChapterOptionLines(chapters);
  if (const std::string recorded = RecordingTimeOptionLine(plan_); !recorded.empty())
    record.ExtraOptions += "\n" + recorded;
  {
    std::lock_guard<std::mutex> guard(lock_);
    finalRecord_ = record;
    wantedOutput_ = wanted;
    temporaryOutput_ = output;
  }
  if (!JoinConverter.SetTaskOutput(task, output, &record)) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      result_.FinalSetupError = JoinConverter.LastError();
    }
    EncodeEnded();
    return;
  }
  SetPhase(TMergePhase::Encoding);
  encodeRunActive_ = true;
  JoinConverter.StartTasks(1);
  if (appendControl_.Paused()) JoinConverter.PauseTasks();
}

void TMergeJob::EncodeProgress(int currentMs) {
  if (!encodeRunActive_ || closing_) return;
  std::int64_t total = 0;
  bool onePass = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    total = totalMs_;
    onePass = plan_.Road == TMergeRoad::OnePass;
  }
  // In one pass the sources' rows follow the encode as well.
  if (onePass) {
    OnePassProgress(currentMs);
    return;
  }
  const int percent = ProgressPercent(currentMs, total);
  Tell([&](TMergeListener &l) { l.JoinProgress(percent); });
}

void TMergeJob::RecordPartStarts(const std::vector<std::string> &parts) {
  std::vector<std::int64_t> video, audio;
  std::int64_t videoAt = 0, audioAt = 0;
  for (const std::string &part : parts) {
    const TTrackLengths made = ReadTrackLengths(part);
    video.push_back(made.VideoUs >= 0 ? videoAt : -1);
    audio.push_back(made.AudioUs >= 0 ? audioAt : -1);
    videoAt += std::max<std::int64_t>(made.VideoUs, 0);
    audioAt += std::max<std::int64_t>(made.AudioUs, 0);
  }
  std::lock_guard<std::mutex> guard(lock_);
  videoStarts_ = std::move(video);
  audioStarts_ = std::move(audio);
}

void TMergeJob::EncodeTerminated(int index, bool finished, bool exception,
                                 const std::string &message) {
  if (!encodeRunActive_ || closing_) return;
  if (index < 0) {
    EncodeEnded();
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  result_.FinalFinished = finished;
  if (exception) result_.FinalError = message;
}

void TMergeJob::EncodeEnded() {
  encodeRunActive_ = false;
  if (closing_) return;
  TMergeResultRecord result;
  TOutputOptions record;
  std::string written;
  bool stopped = false;
  bool onePass = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopped = stopRequested_;
    onePass = plan_.Road == TMergeRoad::OnePass;
    result = result_;
  }
  if (onePass) EndOnePassSources(result.FinalFinished && !stopped, stopped, result.FinalError);
  {
    std::lock_guard<std::mutex> guard(lock_);
    result.Sources = plan_.Sources;
    record = finalRecord_;
    written = temporaryOutput_;
  }
  result.EndedAfterJoin = true;
  if (stopped) {
    result.Outcome = TMergeOutcome::Stopped;
  } else {
    bool incomplete = !result.FinalSetupError.empty() || !result.FinalFinished;
    for (const TMergeSource &source : result.Sources) incomplete |= !source.Error.empty();
    if (incomplete) {
      result.Outcome = TMergeOutcome::Failed;
      result.Failure = TMergeFailure::Incomplete;
    } else {
      // The check reads the whole tail of the file.
      std::vector<TSourceMedia> media;
      for (const TMergeSource &source : result.Sources) media.push_back(source.Media);
      TMergeExpectation expected = ExpectedOutput(record, written, media);
      {
        std::lock_guard<std::mutex> guard(lock_);
        expected.videoStartsUs = videoStarts_;
        expected.audioStartsUs = audioStarts_;
      }
      result.Check = CheckMergedFile(written, expected);
      result.Checked = true;
      result.Outcome = result.Check.Passed() ? TMergeOutcome::Done : TMergeOutcome::Failed;
      if (!result.Check.Passed()) result.Failure = TMergeFailure::Check;
    }
  }
  if (result.Outcome == TMergeOutcome::Done) PublishFinishedOutput(result);
  // Whatever is not the user's output now goes: the intermediates, and the
  // output of a merge that was stopped or failed.
  RemoveClaimedFiles();
  Finish(result);
}

bool TMergeJob::PublishFinishedOutput(TMergeResultRecord &result) {
  std::string wanted, written;
  TFileExistsRule rule;
  {
    std::lock_guard<std::mutex> guard(lock_);
    wanted = wantedOutput_;
    written = temporaryOutput_;
    rule = plan_.FileExists;
  }
  std::string why;
  const std::string published = PublishOutput(
      written, wanted, rule, [&](const std::string &name) { return !IsSource(name); }, why);
  if (published.empty()) {
    result.Outcome = TMergeOutcome::Failed;
    result.Failure = TMergeFailure::CannotWrite;
    result.FailedPath = wanted;
    result.LibraryError = why;
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    claims_.Release(written);
  }
  result.OutputPath = published;
  std::lock_guard<std::mutex> guard(lock_);
  result_.OutputPath = published;
  return true;
}

void TMergeJob::Finish(TMergeResultRecord result) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    phase_ = TMergePhase::Idle;
    joinPaused_ = false;
    result_ = result;
  }
  Tell([&](TMergeListener &l) { l.PhaseChanged(TMergePhase::Idle); });
  Tell([&](TMergeListener &l) { l.Ended(result); });
}

}  // namespace velmora
