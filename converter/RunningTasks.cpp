// A run of the converter's tasks and the one way tasks end while it may be
// going (the rules are in FFmpegVCL.h). The run's bookkeeping lives under
// the event lock: the tasks still waiting to start, those started that
// hold a thread slot, and those whose OnTerminate still counts for the
// run's end.
#include <algorithm>

#include "converter/FFmpegVCL.h"
#include "libav/LibraryLogLevel.h"
#include "libav/MainThread.h"
#include "libav/ScopeExit.h"

namespace velmora {

namespace {

bool Contains(const std::vector<TFFmpeg *> &tasks, const TFFmpeg *task) {
  return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
}

}  // namespace

void TCustomFFmpegVCL::StartTasks(int threadCount) {
  FreeRemovedTasks();
  ClearPendingLines();
  std::unique_lock<TEventLock> lock(eventLock_);
  threadMode_ = threadCount > 0;
  threadCount_ = threadMode_ ? static_cast<std::size_t>(threadCount) : 0;
  // Tasks that ran in an earlier run stay as they are; the others make this run.
  waiting_.clear();
  for (TFFmpeg *task : tasks_.Tasks())
    if (!task->Running() && !task->IsTerminated() && !Contains(slots_, task))
      waiting_.push_back(task);
  runActive_ = !waiting_.empty() || !owed_.empty();
  if (threadMode_) {
    FillSlots();
    return;
  }
  // One after another: each run returns when its task has ended. The event
  // lock is not held while a task runs, only while the next one is chosen.
  while (!waiting_.empty()) {
    TFFmpeg &task = TakeNextTask();
    lock.unlock();
    task.Start(false, threadPriority_);
    lock.lock();
  }
  // Tasks stopped before they ran end on short-lived threads of their own;
  // the run is over when the last of them has delivered its OnTerminate.
  lock.unlock();
  TMainThread::WaitWhileServing([this] {
    std::lock_guard<TEventLock> guard(eventLock_);
    return !runActive_;
  });
}

TFFmpeg &TCustomFFmpegVCL::TakeNextTask() {
  const auto first = std::min_element(waiting_.begin(), waiting_.end(),
                                      [](const TFFmpeg *a, const TFFmpeg *b) {
                                        return a->Index < b->Index;
                                      });
  TFFmpeg &task = **first;
  waiting_.erase(first);
  slots_.push_back(&task);
  owed_.push_back(&task);
  task.ProgressInterval = static_cast<std::int64_t>(progressInterval_) * 1000;
  task.Options().verbose = EngineLevelFromLogLevel(logLevel_);
  task.CodecThreads = codecThreads_;
  return task;
}

void TCustomFFmpegVCL::FillSlots() {
  // A task that fails to start ends at once, inside Start, and frees its
  // slot again.
  while (threadMode_ && !waiting_.empty() && slots_.size() < threadCount_)
    TakeNextTask().Start(true, threadPriority_);
}

void TCustomFFmpegVCL::EndRunIfOver() {
  if (!runActive_ || !waiting_.empty() || !owed_.empty()) return;
  runActive_ = false;
  FireTerminate(-1, true, false, "");
  ClearPendingLines();
}

void TCustomFFmpegVCL::PauseTasks() {
  for (TFFmpeg *task : tasks_.Tasks()) task->Pause();
}

void TCustomFFmpegVCL::ResumeTasks() {
  for (TFFmpeg *task : tasks_.Tasks()) task->ResumeRun();
}

void TCustomFFmpegVCL::StopTasks() { EndTasks(tasks_.Tasks(), TEnding::Stop); }

void TCustomFFmpegVCL::DeleteTask(int taskIndex) {
  EndTasks({&tasks_.Get(taskIndex)}, TEnding::Remove);
}

void TCustomFFmpegVCL::RemoveAllTasks() {
  EndTasks(tasks_.Tasks(), TEnding::Remove);
  SetLastError("");
}

void TCustomFFmpegVCL::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  TComponentRegistry::Instance().Remove(this);
  EndTasks(tasks_.Tasks(), TEnding::Shutdown);
}

void TCustomFFmpegVCL::EndTasks(const std::vector<TFFmpeg *> &tasks, TEnding ending) {
  const bool fromHandler = eventLock_.HeldByThisThread();
  FreeRemovedTasks();
  {
    // A handler still running on another thread finishes first.
    std::lock_guard<TEventLock> guard(eventLock_);
    for (TFFmpeg *task : tasks) {
      const bool waited = std::erase(waiting_, task) > 0;
      // A stopped task that never ran still ends with an OnTerminate that
      // counts for the run's end; a removed one is silent and counts no more.
      if (ending == TEnding::Stop && waited) owed_.push_back(task);
      if (ending == TEnding::Remove) std::erase(owed_, task);
    }
    if (ending == TEnding::Shutdown) {
      // No task starts and the run's end is not delivered; running tasks
      // still deliver their own ends as they are stopped below.
      waiting_.clear();
      owed_.clear();
      runActive_ = false;
    }
    if (ending == TEnding::Remove) {
      // Out of the list at once (the tasks after each move up); a removed
      // task that still runs keeps its thread slot until it has ended.
      for (TFFmpeg *task : tasks) removed_.push_back(tasks_.Extract(task->Index));
      EndRunIfOver();
    }
  }
  switch (ending) {
    case TEnding::Stop:
      // From a handler the tasks are only asked to stop: a task that ends
      // must take the event lock this thread holds to deliver its OnTerminate.
      for (TFFmpeg *task : tasks) {
        if (fromHandler)
          task->StopWithoutWaiting();
        else
          task->Stop();
      }
      break;
    case TEnding::Remove:
      for (TFFmpeg *task : tasks) task->RunControl().RequestStop();
      FreeRemovedTasks();
      break;
    case TEnding::Shutdown:
      for (TFFmpeg *task : tasks) task->StopAndWait();
      tasks_.ExtractAll();
      FreeRemovedTasks();
      break;
  }
}

void TCustomFFmpegVCL::FreeRemovedTasks() {
  if (eventLock_.HeldByThisThread()) return;
  std::lock_guard<std::mutex> one(freeLock_);
  std::vector<TFFmpeg *> ending;
  {
    std::lock_guard<TEventLock> guard(eventLock_);
    for (const auto &task : removed_) ending.push_back(task.get());
  }
  // They stay among the removed while they end, so that their events stay
  // silent.
  for (TFFmpeg *task : ending) task->StopAndWait();
  std::vector<std::unique_ptr<TFFmpeg>> ended;
  {
    std::lock_guard<TEventLock> guard(eventLock_);
    for (auto it = removed_.begin(); it != removed_.end();) {
      if (Contains(ending, it->get())) {
        ended.push_back(std::move(*it));
        it = removed_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Freeing a task closes its files, which the library may log about on
  // this thread: those lines are the removed task's too.
  freeingThread_ = std::this_thread::get_id();
  ended.clear();
  freeingThread_ = std::thread::id();
}

bool TCustomFFmpegVCL::IsRemoved(const TFFmpeg *task) const {
  return std::any_of(removed_.begin(), removed_.end(),
                     [task](const auto &removed) { return removed.get() == task; });
}

bool TCustomFFmpegVCL::RemovedTaskRunsHere() const {
  const std::thread::id here = std::this_thread::get_id();
  return freeingThread_ == here || std::any_of(removed_.begin(), removed_.end(),
                     [here](const auto &removed) { return removed->ThreadId == here; });
}

void TCustomFFmpegVCL::HandleTerminate(TFFmpeg &task) {
  const ScopeExit wakeWaiters([] { TMainThread::NotifyWaiters(); });
  std::lock_guard<TEventLock> guard(eventLock_);
  if (!IsRemoved(&task))
    FireTerminate(task.Index, task.FinishedRun(), task.ExceptionRaised(), task.ExceptionMessage());
  // The handler may have removed this task or ended the run meanwhile.
  std::erase(owed_, &task);
  if (std::erase(slots_, &task) > 0) FillSlots();
  EndRunIfOver();
}

}  // namespace velmora
