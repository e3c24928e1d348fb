// The one-pass road: one final task reads the sources in their order and
// feeds one set of final encoders, so every picture is decoded once and
// encoded once and no intermediate file is made. Each source is a part of
// the engine's join: its own bands around its pictures and its exact
// length, with silence or black pictures where it lacks a stream.
#include <filesystem>
#include <regex>

#include "merge/MergeJob.h"
#include "merge/OnePassRecords.h"
#include "merge/OutputPublish.h"
#include "merge/ProgressPercent.h"

namespace velmora {

namespace fs = std::filesystem;

bool TMergeJob::PrepareOnePass() {
  if (plan_.Sources.size() > static_cast<std::size_t>(kMaxOnePassSources))
    return Fail(TMergeFailure::CannotSetUpSource, plan_.Sources[kMaxOnePassSources].Input.FileName,
                "one pass takes at most " + std::to_string(kMaxOnePassSources) + " sources");
  // Each source is opened once on its own to learn what it holds (a script
  // source may need its library registered first); its part of the join is
  // set up from that.
  if (!OpenSources(false)) return false;
  std::error_code error;
  if (!fs::is_directory(plan_.OutputFolder, error))
    return Fail(TMergeFailure::CannotWrite, plan_.OutputFolder, error.message());
  JoinConverter.SetLogLevel(plan_.LogLevel);
  JoinConverter.SetThreadPriority(plan_.Priority);

  const std::size_t count = plan_.Sources.size();
  TOutputOptions record = OnePassFinalRecord(plan_);
  int task = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const TMergeSource &source = plan_.Sources[i];
    TInputOptions input = OnePassInputRecord(plan_, source, record);
    const bool opened = i == 0
                            ? (task = JoinConverter.CreateTask(source.Input.FileName, &input)) >= 0
                            : JoinConverter.AddTaskInput(task, source.Input.FileName, &input);
    if (!opened) {
      const std::string error = JoinConverter.LastError();
      JoinConverter.RemoveAllTasks();
      return Fail(TMergeFailure::CannotOpenSource, source.Input.FileName, error);
    }
  }
  const std::string wanted = OutputPathOf(plan_);
  std::string why, written;
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    written = claims_.Claim(
        TemporaryOutputName(wanted), [&](const std::string &name) { return !IsSource(name); }, why);
  }
  if (written.empty()) {
    JoinConverter.RemoveAllTasks();
    return Fail(TMergeFailure::CannotWrite, plan_.OutputFolder, why);
  }
  if (!JoinConverter.SetTaskOutput(task, written, &record)) {
    const std::string error = JoinConverter.LastError();
    JoinConverter.RemoveAllTasks();
    return Fail(TMergeFailure::CannotSetUpSource, plan_.Sources.front().Input.FileName, error);
  }
  std::lock_guard<std::mutex> guard(lock_);
  finalRecord_ = record;
  wantedOutput_ = wanted;
  temporaryOutput_ = written;
  return true;
}

void TMergeJob::RunOnePass() {
  SetPhase(TMergePhase::Encoding);
  encodeRunActive_ = true;
  JoinConverter.StartTasks(1);
}

void TMergeJob::OnePassProgress(int currentMs) {
  std::vector<TSourceStatus> changed;
  std::int64_t total = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    total = totalMs_;
    // The source whose part is being encoded is the one the output's time
    // has reached; those before it are done.
    std::int64_t startMs = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      TSourceStatus &status = sources_[i];
      const std::int64_t lengthMs = plan_.Sources[i].Media.DurationUs / 1000;
      const std::int64_t doneMs = std::clamp<std::int64_t>(currentMs - startMs, 0, lengthMs);
      const bool reached = currentMs >= startMs;
      startMs += lengthMs;
      const bool over = currentMs >= startMs && i + 1 < sources_.size();
      TSourceStatus now = status;
      if (over) {
        now.State = TSourceState::Finished;
        now.Percent = 100;
        now.Seconds = static_cast<int>(lengthMs / 1000);
      } else if (reached) {
        now.State = joinPaused_ ? TSourceState::Paused : TSourceState::Converting;
        now.Percent = ProgressPercent(doneMs, lengthMs);
        now.Seconds = static_cast<int>(doneMs / 1000);
      }
      if (now.State == status.State && now.Percent == status.Percent &&
          now.Seconds == status.Seconds)
        continue;
      status = now;
      changed.push_back(now);
      changed.back().Progress = now.State == TSourceState::Converting;
    }
  }
  for (const TSourceStatus &status : changed) ReportSource(status);
  const int percent = ProgressPercent(currentMs, total);
  Tell([&](TMergeListener &l) { l.JoinProgress(percent); });
}

void TMergeJob::EndOnePassSources(bool finished, bool stopped, const std::string &error) {
  std::vector<TSourceStatus> changed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // An error about an input names it by its place ("input stream #2.0").
    int failed = -1;
    std::smatch match;
    static const std::regex kInput(R"(input stream #(\d+)\.)");
    if (!error.empty() && std::regex_search(error, match, kInput))
      failed = std::stoi(match[1].str());
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      TSourceStatus &status = sources_[i];
      TSourceStatus now = status;
      if (static_cast<int>(i) == failed) {
        now.State = TSourceState::Failed;
        plan_.Sources[i].Error = error;
      } else if (finished) {
        now.State = TSourceState::Finished;
        now.Percent = 100;
      } else if (stopped && (status.State == TSourceState::Converting ||
                             status.State == TSourceState::Paused)) {
        now.State = TSourceState::Stopped;
      } else {
        continue;
      }
      if (now.State == status.State && now.Percent == status.Percent) continue;
      status = now;
      changed.push_back(now);
    }
  }
  for (const TSourceStatus &status : changed) ReportSource(status);
}

void TMergeJob::MarkOnePassSources(TSourceState from, TSourceState to) {
  std::vector<TSourceStatus> changed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (plan_.Road != TMergeRoad::OnePass) return;
    for (TSourceStatus &status : sources_) {
      if (status.State != from) continue;
      status.State = to;
      changed.push_back(status);
    }
  }
  for (const TSourceStatus &status : changed) ReportSource(status);
}

}  // namespace velmora
