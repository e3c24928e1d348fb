// What the merge job does for its road: opening the sources, claiming the
// files the merge writes, starting the converters' tasks as the user wants
// them, and keeping the rows and the progress.
#include <filesystem>

#include "libav/ProgramFolder.h"
#include "merge/FileNames.h"
#include "merge/MergeJob.h"
#include "merge/OutputPublish.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// A script source that the script library could not run describes itself
// with this duration; it is opened again after the library is registered.
constexpr const char *kFailedScriptDuration = "00:00:10.00";
constexpr int kScriptReopenings = 5;

// The library's description of an opened script source shows the failed
// script's duration.
bool ShowsFailedScript(const std::vector<std::string> &log) {
  std::string text;
  for (const std::string &line : log) text += line + "\n";
  const auto at = text.find("Duration:");
  return at != std::string::npos && text.size() >= at + 21 &&
         text.compare(at + 10, 11, kFailedScriptDuration) == 0;
}

bool SameRow(const TSourceStatus &a, const TSourceStatus &b) {
  return a.State == b.State && a.Percent == b.Percent && a.Seconds == b.Seconds;
}

}  // namespace

// ---- The plan ------------------------------------------------------------------

void TMergeJob::SetIntermediate(int source, const TOutputOptions &record, const std::string &path) {
  std::lock_guard<std::mutex> guard(lock_);
  plan_.Sources.at(source).Intermediate = record;
  plan_.Sources.at(source).IntermediatePath = path;
}

void TMergeJob::SetSourceError(int source, const std::string &error) {
  std::lock_guard<std::mutex> guard(lock_);
  plan_.Sources.at(source).Error = error;
}

void TMergeJob::SetSourceRead(int source, std::int64_t readUs) {
  std::lock_guard<std::mutex> guard(lock_);
  plan_.Sources.at(source).ReadUs = readUs;
}

TFFmpegVCL &TMergeJob::Converter(TConverterRole role) {
  return role == TConverterRole::Sources ? SourceConverter : JoinConverter;
}

// ---- Opening the sources ---------------------------------------------------------

int TMergeJob::OpenSource(const TMergeSource &source) {
  const std::string &path = source.Input.FileName;
  const auto open = [&] {
    {
      std::lock_guard<std::mutex> guard(lock_);
      createLog_.clear();
      capturing_ = true;
    }
    TInputOptions input = source.Input;
    const int task = SourceConverter.CreateTask(path, &input);
    std::lock_guard<std::mutex> guard(lock_);
    capturing_ = false;
    return task;
  };
  int task = open();
  // A script the script library could not run: register the library and
  // open it again. Only script sources are judged by their duration.
  const bool script = AsciiUpper(FileExtension(path)) == ".AVS";
  for (int again = 0; task >= 0 && script && RegisterScriptSource && again < kScriptReopenings;
       ++again) {
    std::vector<std::string> log;
    {
      std::lock_guard<std::mutex> guard(lock_);
      log = createLog_;
    }
    if (!ShowsFailedScript(log)) break;
    RegisterScriptSource();
    SourceConverter.DeleteTask(task);
    task = open();
  }
  return task;
}

bool TMergeJob::OpenSources(bool keepTasks) {
  if (!SourceConverter.LibrariesLoaded() &&
      !SourceConverter.LoadLibraries(plan_.LibraryFolder.empty() ? ProgramFolder() + "/LibAV"
                                                                 : plan_.LibraryFolder))
    return Refuse(TMergeFailure::NoLibraries, "", SourceConverter.LastError(), "");
  std::error_code error;
  fs::create_directories(plan_.OutputFolder, error);
  if (!fs::is_directory(plan_.OutputFolder, error))
    return Refuse(TMergeFailure::CannotWrite, plan_.OutputFolder,
                  error ? error.message() : "not a folder", "");
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    claims_.Begin(plan_.OutputFolder);
  }
  for (std::size_t i = 0; i < plan_.Sources.size(); ++i) {
    // A folder or a pipe is never opened: reading a pipe would wait for ever.
    const std::string &path = plan_.Sources[i].Input.FileName;
    if (const TFileKind kind = KindOfFile(path); kind != TFileKind::Regular) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        result_.FailedKind = kind;
      }
      return Refuse(TMergeFailure::NotAFile, path, "", "");
    }
    const int task = OpenSource(plan_.Sources[i]);
    if (task < 0)
      return Refuse(TMergeFailure::CannotOpenSource, path, SourceConverter.LastError(), "");
    const TSourceMedia media = DescribeSource(SourceConverter.TaskInputContext(task));
    if (!keepTasks) SourceConverter.DeleteTask(task);
    std::lock_guard<std::mutex> guard(lock_);
    plan_.Sources[i].Media = media;
  }
  return true;
}

bool TMergeJob::Refuse(TMergeFailure failure, const std::string &path,
                       const std::string &libraryError, const std::string &detail) {
  // Nothing of the merge has run: its tasks go with it.
  SourceConverter.RemoveAllTasks();
  JoinConverter.RemoveAllTasks();
  TRoadEnd end;
  end.Failure = failure;
  end.FailedPath = path;
  end.LibraryError = libraryError;
  end.Detail = detail;
  End(end);
  return false;
}

// ---- Claims ------------------------------------------------------------------------

std::string TMergeJob::ClaimIntermediate(int index, std::string &why) {
  // Named after the source in the output folder, and made there, so that no
  // existing file and no file of another merge is ever taken: an existing
  // file is never an intermediate, whatever the file-exists rule says, as
  // intermediates are removed when the merge is over.
  const TMergeSource &source = plan_.Sources.at(index);
  const std::string planned =
      (fs::path(plan_.OutputFolder) / fs::path(source.Intermediate.FileName).filename()).string();
  std::lock_guard<std::mutex> guard(claimsLock_);
  return claims_.Claim(
      planned,
      [&](const std::string &name) {
        if (IsSource(name)) return false;
        for (const TMergeSource &other : plan_.Sources)
          if (&other != &source && SameFile(name, other.IntermediatePath)) return false;
        return true;
      },
      why);
}

std::string TMergeJob::ClaimOutput(std::string &why) {
  // Written under a hidden name of its own; the output gets its name only
  // once it has passed its check.
  const std::string wanted = OutputPathOf(plan_);
  std::string written;
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    written = claims_.Claim(
        TemporaryOutputName(wanted), [&](const std::string &name) { return !IsSource(name); },
        why);
  }
  std::lock_guard<std::mutex> guard(lock_);
  wantedOutput_ = wanted;
  return written;
}

// ---- Running -------------------------------------------------------------------------

bool TMergeJob::StopAsked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stopRequested_;
}

void TMergeJob::StartTasks(TConverterRole role, int threads) {
  TFFmpegVCL &converter = Converter(role);
  // A stop waits for a start under way (one on worker threads returns at
  // once), so it either finds the tasks running or is seen here first.
  std::unique_lock<std::mutex> starting(startLock_, std::defer_lock);
  if (threads > 0) starting.lock();
  if (StopAsked()) {
    // Stopped before these tasks could start: their run ends at once.
    const unsigned generation = generation_;
    events_.Post([=, this] { Dispatch(generation, [&](TRoad &road) { road.RunEnded(role); }); });
    return;
  }
  converter.StartTasks(threads);
  // A pause asked for while the tasks were started reaches them: Pause
  // sets its flag before it reaches the converters.
  if (Paused()) converter.PauseTasks();
}

void TMergeJob::SetPhase(TMergePhase phase) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    phase_ = phase;
  }
  Tell([&](TMergeListener &l) { l.PhaseChanged(phase); });
  TellProgress(true);
}

TSourceStatus TMergeJob::Source(int source) const {
  std::lock_guard<std::mutex> guard(lock_);
  return sources_.at(source);
}

void TMergeJob::SetSource(TSourceStatus status) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    TSourceStatus &kept = sources_.at(status.Index);
    // A report that was on its way when the merge was paused keeps the row
    // paused.
    if (paused_ && status.State == TSourceState::Converting) status.State = TSourceState::Paused;
    status.Id = kept.Id;
    if (SameRow(status, kept)) return;
    kept = status;
    kept.Progress = false;
  }
  Tell([&](TMergeListener &l) { l.SourceChanged(status); });
}

void TMergeJob::StepDone(int step, double share) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    tracker_.SetDone(step, share, Now());
  }
  TellProgress(false);
}

void TMergeJob::Working(TMergeStepKind kind, bool working) {
  std::lock_guard<std::mutex> guard(lock_);
  tracker_.SetWorking(kind, working, Now());
}

void TMergeJob::Gate(TMergeGate gate) {
  if (OnGate) OnGate(gate);
}

}  // namespace velmora
