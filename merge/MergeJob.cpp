// The merge job's commands and the set-up of a merge: opening the sources,
// naming and setting up their intermediates.
#include "merge/MergeJob.h"

#include <algorithm>
#include <filesystem>

#include "libav/FFmpegLoader.h"
#include "libav/ProgramFolder.h"
#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/StreamFiller.h"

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

}  // namespace

TMergeJob::TMergeJob() { ConnectConverters(); }

TMergeJob::~TMergeJob() {
  Close();
  for (TFFmpegVCL *converter : {&SourceConverter, &JoinConverter}) {
    converter->RemoveAllTasks();
    converter->OnLog = nullptr;
    converter->OnProgress = nullptr;
    converter->OnTerminate = nullptr;
  }
}

void TMergeJob::SetListener(TMergeListener *listener) { listener_ = listener; }

std::string TMergeJob::OutputPathOf(const TMergePlan &plan) {
  if (plan.Sources.empty()) return {};
  const std::string first = fs::path(plan.Sources[0].Input.FileName).filename().string();
  return (fs::path(plan.OutputFolder) / ("ALL_" + WithExtension(first, FinalExtension(plan.Preset))))
      .string();
}

TMergePhase TMergeJob::Phase() const {
  std::lock_guard<std::mutex> guard(lock_);
  return phase_;
}

bool TMergeJob::Paused() const {
  std::lock_guard<std::mutex> guard(lock_);
  return phase_ == TMergePhase::Paused || joinPaused_;
}

TMergePlan TMergeJob::PreparedPlan() const {
  std::lock_guard<std::mutex> guard(lock_);
  return plan_;
}

TMergeResultRecord TMergeJob::LastResult() const {
  std::lock_guard<std::mutex> guard(lock_);
  return result_;
}

void TMergeJob::SetPhase(TMergePhase phase) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    phase_ = phase;
  }
  Tell([&](TMergeListener &l) { l.PhaseChanged(phase); });
}

// ---- Commands ---------------------------------------------------------------------

bool TMergeJob::Start(const TMergePlan &plan) {
  if (!Prepare(plan)) return false;
  Run();
  return true;
}

bool TMergeJob::Prepare(const TMergePlan &plan) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // One merge at a time: a running one is not replaced.
    if (phase_ != TMergePhase::Idle) return false;
  }
  // What the last merge kept for a run that no longer comes.
  RemoveClaimedFiles();
  {
    std::lock_guard<std::mutex> guard(lock_);
    plan_ = plan;
    for (TMergeSource &source : plan_.Sources) {
      source.Media = {};
      source.IntermediatePath.clear();
      source.Error.clear();
    }
    result_ = {};
    result_.Road = plan.Road;
    wantedOutput_.clear();
    temporaryOutput_.clear();
    stopRequested_ = false;
    joinPaused_ = false;
    totalMs_ = 0;
    sources_.clear();
    for (std::size_t i = 0; i < plan.Sources.size(); ++i)
      sources_.push_back({static_cast<int>(i), TSourceState::Waiting, 0, 0, false});
  }
  appendControl_.Reset();
  switch (plan.Road) {
    case TMergeRoad::StreamCopy: return PrepareStreamCopy();
    case TMergeRoad::OnePass: return PrepareOnePass();
    case TMergeRoad::Intermediates: break;
  }
  return PrepareSources();
}

void TMergeJob::Run() {
  TMergeRoad road;
  int threads = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    road = plan_.Road;
    const int count = static_cast<int>(plan_.Sources.size());
    threads = plan_.Concurrency > 0 ? std::max(1, std::min(count, plan_.Concurrency)) : 0;
  }
  if (road == TMergeRoad::StreamCopy) {
    RunStreamCopy();
    return;
  }
  if (road == TMergeRoad::OnePass) {
    RunOnePass();
    return;
  }
  sourceRunActive_ = true;
  SetPhase(TMergePhase::Converting);
  SourceConverter.StartTasks(threads);
}

void TMergeJob::Pause() {
  std::vector<TSourceStatus> paused;
  bool sources = false, join = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (phase_ == TMergePhase::Converting) {
      sources = true;
      phase_ = TMergePhase::Paused;
      for (TSourceStatus &status : sources_) {
        if (status.State != TSourceState::Converting) continue;
        status.State = TSourceState::Paused;
        paused.push_back(status);
        paused.back().Progress = false;
      }
    } else if (phase_ == TMergePhase::Joining || phase_ == TMergePhase::Encoding) {
      join = joinPaused_ = true;
    }
  }
  if (sources) {
    SourceConverter.PauseTasks();
    Tell([&](TMergeListener &l) { l.PhaseChanged(TMergePhase::Paused); });
    for (const TSourceStatus &status : paused) ReportSource(status);
  } else if (join) {
    appendControl_.SetPaused(true);
    JoinConverter.PauseTasks();
    MarkOnePassSources(TSourceState::Converting, TSourceState::Paused);
  }
}

void TMergeJob::Resume() {
  bool sources = false, join = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (phase_ == TMergePhase::Paused) {
      sources = true;
      phase_ = TMergePhase::Converting;
    } else if (joinPaused_) {
      join = true;
      joinPaused_ = false;
    }
  }
  if (sources) {
    SourceConverter.ResumeTasks();
    Tell([&](TMergeListener &l) { l.PhaseChanged(TMergePhase::Converting); });
  } else if (join) {
    appendControl_.SetPaused(false);
    JoinConverter.ResumeTasks();
    MarkOnePassSources(TSourceState::Paused, TSourceState::Converting);
  }
}

void TMergeJob::Stop() {
  TFFmpegVCL *converter = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (phase_ == TMergePhase::Idle || stopRequested_) return;
    stopRequested_ = true;
    const bool join = phase_ == TMergePhase::Joining || phase_ == TMergePhase::Encoding;
    if (phase_ == TMergePhase::Paused) phase_ = TMergePhase::Converting;
    converter = join ? &JoinConverter : &SourceConverter;
  }
  appendControl_.RequestStop();
  // This waits for the running task, whose end the job's thread handles.
  converter->StopTasks();
}

void TMergeJob::Close() {
  // A merge under way ends here without a join, an encode or a report; the
  // job's thread is gone before the owner's files are.
  closing_ = true;
  appendControl_.RequestStop();
  for (TFFmpegVCL *converter : {&SourceConverter, &JoinConverter}) {
    converter->DetachEvents();
    converter->StopTasks();
  }
  events_.Stop();
  // What the merge made goes: the intermediates and an unfinished output.
  RemoveClaimedFiles();
}

// ---- Setting up the sources ----------------------------------------------------------

bool TMergeJob::IsSource(const std::string &path) const {
  return std::any_of(plan_.Sources.begin(), plan_.Sources.end(),
                     [&](const TMergeSource &s) { return SameFile(path, s.Input.FileName); });
}

std::string TMergeJob::ClaimIntermediate(const TMergeSource &source, std::string &error) {
  // Named after the source in the output folder, and made there, so that no
  // existing file and no file of another merge is ever taken: an existing
  // file is never an intermediate, whatever the file-exists rule says, as
  // intermediates are removed when the merge is over.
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
      error);
}

void TMergeJob::RemoveClaimedFiles() {
  std::lock_guard<std::mutex> guard(claimsLock_);
  claims_.RemoveAll();
}

void TMergeJob::RemoveLeftovers() {
  if (Phase() != TMergePhase::Idle) return;
  RemoveClaimedFiles();
}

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

bool TMergeJob::Fail(TMergeFailure failure, const std::string &path,
                     const std::string &libraryError) {
  SourceConverter.RemoveAllTasks();
  RemoveClaimedFiles();
  TMergeResultRecord result;
  result.Outcome = TMergeOutcome::Failed;
  result.Failure = failure;
  result.FailedPath = path;
  result.LibraryError = libraryError;
  {
    std::lock_guard<std::mutex> guard(lock_);
    result.Road = plan_.Road;
    result.Sources = plan_.Sources;
    result.FailedKind = result_.FailedKind;
    result.Detail = result_.Detail;
  }
  Finish(result);
  return false;
}

bool TMergeJob::OpenSources(bool keepTasks) {
  if (!SourceConverter.LibrariesLoaded() &&
      !SourceConverter.LoadLibraries(plan_.LibraryFolder.empty() ? ProgramFolder() + "/LibAV"
                                                                 : plan_.LibraryFolder))
    return Fail(TMergeFailure::NoLibraries, "", SourceConverter.LastError());
  std::error_code error;
  fs::create_directories(plan_.OutputFolder, error);
  {
    std::lock_guard<std::mutex> guard(claimsLock_);
    claims_.Begin(plan_.OutputFolder);
  }
  // The tasks made when the files were listed, and the last merge's final task.
  SourceConverter.RemoveAllTasks();
  JoinConverter.RemoveAllTasks();
  SourceConverter.SetLogLevel(plan_.LogLevel);
  SourceConverter.SetThreadPriority(plan_.Priority);
  JoinConverter.SetCodecThreads(plan_.CodecThreads);

  const std::size_t count = plan_.Sources.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A folder or a pipe is never opened: reading a pipe would wait for ever.
    const std::string &path = plan_.Sources[i].Input.FileName;
    if (const TFileKind kind = KindOfFile(path); kind != TFileKind::Regular) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        result_.FailedKind = kind;
      }
      return Fail(TMergeFailure::NotAFile, path, "");
    }
    const int task = OpenSource(plan_.Sources[i]);
    if (task < 0)
      return Fail(TMergeFailure::CannotOpenSource, plan_.Sources[i].Input.FileName,
                  SourceConverter.LastError());
    const TSourceMedia media = DescribeSource(SourceConverter.TaskInputContext(task));
    if (!keepTasks) SourceConverter.DeleteTask(task);
    std::lock_guard<std::mutex> guard(lock_);
    plan_.Sources[i].Media = media;
    totalMs_ += media.DurationUs / 1000;
  }
  return true;
}

bool TMergeJob::PrepareSources() {
  if (!OpenSources(true)) return false;
  const std::size_t count = plan_.Sources.size();
  const TMergeAudioFormat audio = MergeAudioFormat(plan_);
  for (std::size_t i = 0; i < count; ++i) {
    TMergeSource &source = plan_.Sources[i];
    TOutputOptions record = IntermediateRecord(plan_, source, audio);
    std::string why;
    const std::string out = ClaimIntermediate(source, why);
    if (out.empty()) return Fail(TMergeFailure::CannotWrite, plan_.OutputFolder, why);
    {
      std::lock_guard<std::mutex> guard(lock_);
      source.Intermediate = record;
      source.IntermediatePath = out;
    }
    if (const std::string filler = FillerInput(plan_, source, record); !filler.empty()) {
      // The generator device is loaded only when a source needs it.
      TFFmpegLoader &loader = TFFmpegLoader::Instance();
      if (!loader.LoadLibraries(KindBit(TLibraryKind::lkAVDevice)))
        return Fail(TMergeFailure::CannotSetUpSource, source.Input.FileName,
                    loader.LastLoadError());
      TInputOptions generator;
      generator.ForceFormat = kFillerFormat;
      if (!SourceConverter.AddTaskInput(static_cast<int>(i), filler, &generator))
        return Fail(TMergeFailure::CannotSetUpSource, source.Input.FileName,
                    SourceConverter.LastError());
    }
    if (!SourceConverter.SetTaskOutput(static_cast<int>(i), out, &record))
      return Fail(TMergeFailure::CannotSetUpSource, source.Input.FileName,
                  SourceConverter.LastError());
  }
  return true;
}

}  // namespace velmora
