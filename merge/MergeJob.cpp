// The merge job's commands: preparing and running a merge on its road,
// pausing, resuming, stopping and closing.
#include "merge/MergeJob.h"

#include <algorithm>
#include <filesystem>

#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"

namespace velmora {

namespace fs = std::filesystem;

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

void TMergeJob::SetClock(std::function<TClock::time_point()> clock) { clock_ = std::move(clock); }

TMergeJob::TClock::time_point TMergeJob::Now() const { return clock_ ? clock_() : TClock::now(); }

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
  return paused_;
}

TMergePlan TMergeJob::PreparedPlan() const {
  std::lock_guard<std::mutex> guard(lock_);
  return plan_;
}

TMergeResultRecord TMergeJob::LastResult() const {
  std::lock_guard<std::mutex> guard(lock_);
  return result_;
}

TMergeProgressRecord TMergeJob::Progress() const {
  std::lock_guard<std::mutex> guard(lock_);
  return progress_;
}

bool TMergeJob::Start(const TMergePlan &plan) {
  if (!Prepare(plan)) return false;
  Run();
  return true;
}

bool TMergeJob::Prepare(const TMergePlan &plan) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // One merge at a time: a running one is not replaced (one prepared and
    // never run is, with what it claimed).
    if (active_ && running_) return false;
    active_ = true;
  }
  // What the last merge kept for a run that no longer comes.
  RemoveClaimedFiles();
  std::unique_ptr<TRoad> old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++generation_;
    plan_ = plan;
    for (TMergeSource &source : plan_.Sources) {
      source.Media = {};
      source.IntermediatePath.clear();
      source.Error.clear();
    }
    result_ = {};
    result_.Road = plan.Road;
    wantedOutput_.clear();
    running_ = ending_ = paused_ = stopRequested_ = false;
    phase_ = TMergePhase::Idle;
    sources_.clear();
    for (std::size_t i = 0; i < plan_.Sources.size(); ++i)
      sources_.push_back({static_cast<int>(i), plan_.Sources[i].Id});
    progress_ = {};
    lastTold_ = {};
    old = std::move(road_);
    road_ = MakeRoad(plan.Road, *this);
  }
  // The last merge's road may still be returning from its last call on the
  // job's thread: it goes there.
  if (old) events_.Post([gone = std::shared_ptr<TRoad>(std::move(old))] {});
  appendControl_.Reset();
  // The tasks of the last merge.
  SourceConverter.RemoveAllTasks();
  JoinConverter.RemoveAllTasks();
  for (TFFmpegVCL *converter : {&SourceConverter, &JoinConverter}) {
    converter->SetLogLevel(plan.LogLevel);
    converter->SetThreadPriority(plan.Priority);
  }
  JoinConverter.SetCodecThreads(plan.CodecThreads);
  // One codec thread per source task unless the road gives its tasks more.
  SourceConverter.SetCodecThreads(0);
  return road_->Prepare();
}

void TMergeJob::Run() {
  TRoad *road = nullptr;
  bool stopped = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!active_ || running_ || ending_ || !road_) return;
    running_ = true;
    road = road_.get();
    tracker_.Begin(road->Steps(), Now());
    stopped = stopRequested_;
  }
  if (stopped) {
    // Stopped between its preparation and its run: nothing was written.
    End(TRoadEnd{});
    return;
  }
  TellProgress(true);
  road->Run();
}

void TMergeJob::Pause() {
  std::vector<TSourceStatus> paused;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!running_ || ending_ || paused_ || stopRequested_) return;
    paused_ = true;
    tracker_.SetPaused(true, Now());
    for (TSourceStatus &status : sources_) {
      if (status.State != TSourceState::Converting) continue;
      status.State = TSourceState::Paused;
      status.Progress = false;
      paused.push_back(status);
    }
  }
  appendControl_.SetPaused(true);
  SourceConverter.PauseTasks();
  JoinConverter.PauseTasks();
  for (const TSourceStatus &status : paused) Tell([&](TMergeListener &l) { l.SourceChanged(status); });
  TellProgress(true);
}

void TMergeJob::Resume() {
  std::vector<TSourceStatus> resumed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!paused_) return;
    paused_ = false;
    tracker_.SetPaused(false, Now());
    for (TSourceStatus &status : sources_) {
      if (status.State != TSourceState::Paused) continue;
      status.State = TSourceState::Converting;
      status.Progress = false;
      resumed.push_back(status);
    }
  }
  appendControl_.SetPaused(false);
  SourceConverter.ResumeTasks();
  JoinConverter.ResumeTasks();
  for (const TSourceStatus &status : resumed)
    Tell([&](TMergeListener &l) { l.SourceChanged(status); });
  TellProgress(true);
}

void TMergeJob::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!active_ || ending_ || stopRequested_) return;
    stopRequested_ = true;
  }
  appendControl_.RequestStop();
  // A start under way ends first; a later one sees the stop and starts nothing.
  { std::lock_guard<std::mutex> starting(startLock_); }
  // This waits for the running tasks, whose ends the job's thread handles.
  SourceConverter.StopTasks();
  JoinConverter.StopTasks();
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

void TMergeJob::RemoveLeftovers() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (active_) return;
  }
  RemoveClaimedFiles();
}

void TMergeJob::RemoveClaimedFiles() {
  std::lock_guard<std::mutex> guard(claimsLock_);
  claims_.RemoveAll();
}

bool TMergeJob::IsSource(const std::string &path) const {
  return std::any_of(plan_.Sources.begin(), plan_.Sources.end(),
                     [&](const TMergeSource &s) { return SameFile(path, s.Input.FileName); });
}

}  // namespace velmora
