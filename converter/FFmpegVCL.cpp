/*
 * Creates conversion tasks, connects each task's engine callbacks to this component's handlers,
 * and forwards them to the user's events with the task's current list index. CreateTask prepares a
 * task, applies its input options and opens the first input before adding it to the list.
 * AddTaskInput and SetTaskOutput then configure the task by its index. Log and progress handlers
 * run under eventLock_, skip removed tasks and wake main-thread waiters afterwards, while
 * DetachEvents takes that same lock before it clears the events. Failures are kept as text for
 * LastError rather than thrown, except bad indexes, which raise EListError.
 */
#include "converter/FFmpegVCL.h"

#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryLogLevel.h"
#include "libav/MainThread.h"

namespace velmora {

TCustomFFmpegVCL::TCustomFFmpegVCL() {
  InstallLibraryLogCallback();
  TComponentRegistry::Instance().Add(this);
}

TCustomFFmpegVCL::~TCustomFFmpegVCL() { Shutdown(); }

void TCustomFFmpegVCL::SetLastError(const std::string &text) {
  std::lock_guard<std::mutex> guard(errorLock_);
  lastError_ = text;
}

std::string TCustomFFmpegVCL::LastError() const {
  std::lock_guard<std::mutex> guard(errorLock_);
  return lastError_;
}

void TCustomFFmpegVCL::SetLogLevel(TLogLevel level) {
  // The level is kept for tasks prepared later in PrepareTask, and LoadLibraries applies it again
  // after a successful load.
  logLevel_ = level;
  SetLibraryLogLevel(EngineLevelFromLogLevel(level));
}

void TCustomFFmpegVCL::SetProgressInterval(int milliseconds) {
  // Values up to 100 are raised to 100: for example, 50 becomes 100 and 250 stays 250.
  progressInterval_ = milliseconds <= 100 ? 100 : milliseconds;
}

void TCustomFFmpegVCL::SetPreview(bool on) {
  // Tasks already in the list get the flag now; tasks created later get it from preview_ in
  // PrepareTask.
  for (TFFmpeg *task : tasks_.Tasks()) task->SetPreviewFlag(kPreviewWindow, on);
  preview_ = on;
}

void TCustomFFmpegVCL::SetPreviewBitmap(bool on) {
  for (TFFmpeg *task : tasks_.Tasks()) task->SetPreviewFlag(kPreviewBitmap, on);
  previewBitmap_ = on;
}

bool TCustomFFmpegVCL::LoadLibraries(const std::string &libraryPath) {
  TFFmpegLoader &loader = TFFmpegLoader::Instance();
  loader.SetLibraryPath(libraryPath);
  // On failure the loader's error becomes LastError, and the library log level is left untouched.
  if (!loader.LoadLibraries(kStandardLibraries)) {
    SetLastError(loader.LastLoadError());
    return false;
  }
  SetLibraryLogLevel(EngineLevelFromLogLevel(logLevel_));
  return true;
}

bool TCustomFFmpegVCL::LibrariesLoaded() const {
  return TFFmpegLoader::Instance().LibrariesLoaded(kStandardLibraries);
}

void TCustomFFmpegVCL::UnloadLibraries() {
  TFFmpegLoader::Instance().UnloadLibraries(kStandardLibraries);
}

void TCustomFFmpegVCL::PrepareTask(TFFmpeg &task) {
  task.PrepareForRun();
  task.Options().verbose = EngineLevelFromLogLevel(logLevel_);
  task.SetPreviewFlag(kPreviewWindow, preview_);
  task.SetPreviewFlag(kPreviewBitmap, previewBitmap_);
  task.OnPreviewBitmapReceiver = [this, &task](const TBitmap &bitmap, int frame,
                                               std::int64_t pts) {
    HandlePreviewBitmap(task, bitmap, frame, pts);
  };
}

void TCustomFFmpegVCL::ConnectReceivers(TFFmpeg &task) {
  task.OnProgress = [this, &task](int frame, int fps, int duration, float q, float rate,
                                  std::int64_t size, int total) {
    HandleProgress(task, frame, fps, duration, q, rate, size, total);
  };
  task.OnTerminateReceiver = [this](TFFmpeg &ended) { HandleTerminate(ended); };
}

int TCustomFFmpegVCL::CreateTask(const std::string &fileName, TInputOptions *options) {
  auto task = std::make_unique<TFFmpeg>();
  TFFmpeg &t = *task;
  // OnLog is set before preparing, so lines logged while opening reach HandleLog. After a failed
  // open it is cleared again, and the task is destroyed with its unique_ptr because it was never
  // added.
  t.OnLog = [this, &t](int level, const std::string &text) { HandleLog(&t, level, text); };
  try {
    PrepareTask(t);
    ApplyInputOptions(t, fileName, options);
    if (!t.OpenInputFile(fileName)) {
      t.OnLog = nullptr;
      SetLastError(t.LastError());
      return -1;
    }
    // The probe needs the opened first input, so it is attached only after OpenInputFile succeeds.
    // Receivers are connected last, and Add assigns the index that is returned.
    t.Probe().AttachContext(t.InputContext(0));
    ConnectReceivers(t);
    return tasks_.Add(std::move(task));
  } catch (const std::exception &e) {
    SetLastError(e.what());
    return -1;
  }
}

bool TCustomFFmpegVCL::AddTaskInput(int taskIndex, const std::string &fileName,
                                    TInputOptions *options) {
  // Get sits outside the try, so a bad index reaches the caller as EListError, while option and
  // open failures only set LastError.
  TFFmpeg &task = tasks_.Get(taskIndex);
  try {
    ApplyInputOptions(task, fileName, options);
    if (task.OpenInputFile(fileName)) return true;
    SetLastError(task.LastError());
  } catch (const std::exception &e) {
    SetLastError(e.what());
  }
  return false;
}

bool TCustomFFmpegVCL::SetTaskOutput(int taskIndex, const std::string &fileName,
                                     TOutputOptions *options) {
  TFFmpeg &task = tasks_.Get(taskIndex);  // a bad index reaches the caller
  try {
    ApplyOutputOptions(task, fileName, options);
    // Receivers are chosen after the output record is applied, because the Connected flags they
    // read come from that record.
    ConnectHookReceivers(task);
    // A negative result is a failure. Extra options are applied only after a successful open.
    if (task.OpenOutputFile(fileName) < 0) {
      SetLastError(task.LastError());
      return false;
    }
    if (options) ApplyExtraOptions(task, options->ExtraOptions, true);
    return true;
  } catch (const std::exception &e) {
    SetLastError(e.what());
    return false;
  }
}

AVFormatContext *TCustomFFmpegVCL::TaskInputContext(int taskIndex) const {
  return tasks_.Get(taskIndex).InputContext(0);
}

void TCustomFFmpegVCL::SwapTasks(int a, int b) { tasks_.Swap(a, b); }

void TCustomFFmpegVCL::DetachEvents() {
  // Deferred, so that the main thread can try the lock repeatedly while it keeps serving calls.
  std::unique_lock<TEventLock> lock(eventLock_, std::defer_lock);
  // A main thread that does not already hold the lock never blocks on it here; it polls while
  // serving. Other threads, and a main thread that holds it, take it with lock().
  if (TMainThread::IsMainThread() && !eventLock_.HeldByThisThread()) {
    // Handlers wake the waiters when they let the lock go; the time-out
    // covers a holder that lets it go without an event.
    constexpr std::chrono::milliseconds kRetry(50);
    // True once the lock is owned; after each time-out the wait tries try_lock again.
    const auto taken = [&] { return lock.owns_lock() || lock.try_lock(); };
    while (!TMainThread::WaitWhileServing(taken, kRetry)) {
    }
  } else {
    lock.lock();
  }
  OnLog = nullptr;
  OnProgress = nullptr;
  OnTerminate = nullptr;
}

// The output record chose at most one hook receiver for the task.
void TCustomFFmpegVCL::ConnectHookReceivers(TFFmpeg &task) {
  // Both receivers are cleared first, so a task configured again loses its previous hook. At most
  // one is then set, and the custom hook wins when both flags are set.
  task.CustomHookInstalled = task.CustomHookConnected;
  task.OnCustomHook = nullptr;
  task.OnBeforeHook = nullptr;
  if (task.CustomHookConnected) {
    task.OnCustomHook = [this, &task](TBitmap &bitmap, bool &stop, bool &update,
                                      std::int64_t pts, int frame) {
      HandleCustomHook(task, bitmap, frame, pts, update, stop);
    };
  } else if (task.BeforeHookConnected) {
    task.OnBeforeHook = [this, &task](THookAction &action, std::int64_t pts) {
      HandleBeforeHook(task, pts, action);
    };
  }
}

void TCustomFFmpegVCL::HandleBeforeHook(TFFmpeg &task, std::int64_t pts, THookAction &action) {
  // The event gets the task's current list index, which Swap or Extract can change.
  if (OnBeforeHook) OnBeforeHook(task.Index, pts, action);
}

void TCustomFFmpegVCL::HandleCustomHook(TFFmpeg &task, TBitmap &bitmap, int frameNumber,
                                        std::int64_t pts, bool &update, bool &stopHook) {
  if (OnCustomHook) OnCustomHook(task.Index, bitmap, frameNumber, pts, update, stopHook);
}

void TCustomFFmpegVCL::HandleLog(TFFmpeg *task, int engineLevel, const std::string &message) {
  {
    std::lock_guard<TEventLock> guard(eventLock_);
    // A removed task is silent, and so are the library's lines on its thread.
    const bool silenced = task ? IsRemoved(task) : RemovedTaskRunsHere();
    if (OnLog && !silenced)
      OnLog(task ? task->Index.load() : -1, LogLevelFromEngine(engineLevel), message);
  }
  // Waiters are woken only after the lock is released, so a main thread polling in DetachEvents
  // can take it.
  TMainThread::NotifyWaiters();
}

void TCustomFFmpegVCL::HandlePreviewBitmap(TFFmpeg &task, const TBitmap &bitmap,
                                           int frameNumber, std::int64_t pts) {
  if (!OnPreviewBitmap) return;
  // previewSlotLock_ lets one preview through at a time across all tasks. The handler runs through
  // TMainThread::Synchronize, with the bitmap captured by reference.
  std::lock_guard<std::mutex> slot(previewSlotLock_);
  const int index = task.Index;
  TMainThread::Synchronize([&] { OnPreviewBitmap(index, bitmap, frameNumber, pts); });
}

void TCustomFFmpegVCL::HandleProgress(TFFmpeg &task, int frameNumber, int fps,
                                      int currentDuration, float quality, float bitRate,
                                      std::int64_t currentSize, int totalOutputDuration) {
  {
    std::lock_guard<TEventLock> guard(eventLock_);
    if (OnProgress && !IsRemoved(&task))
      OnProgress(task.Index, frameNumber, fps, currentDuration, quality, bitRate, currentSize,
                 totalOutputDuration);
  }
  TMainThread::NotifyWaiters();
}

void TCustomFFmpegVCL::FireTerminate(int index, bool finished, bool exception,
                                     const std::string &message) {
  // When no terminate event is set, nothing is called and nothing is logged.
  if (!OnTerminate) return;
  // The end of a task is counted whatever its handler does; what the handler
  // throws is said in the log instead of ending the task's thread.
  std::string failure;
  try {
    OnTerminate(index, finished, exception, message);
    return;
  } catch (const std::exception &e) {
    failure = e.what();
  } catch (...) {
    failure = "an exception of unknown type";
  }
  try {
    // The error report may throw as well, and that is swallowed too, so no exception from the
    // handler leaves FireTerminate.
    if (OnLog) OnLog(index, llError, "Error occurs OnTerminate: " + failure);
  } catch (...) {
  }
}

void TCustomFFmpegVCL::DeliverLibraryLine(int engineLevel, const std::string &line) {
  // Lines are routed by the calling thread. A task's running thread gives that task, and the main
  // thread logs with no task. Lines from any other thread are dropped.
  TFFmpeg *task = tasks_.FindByThread(std::this_thread::get_id());
  if (task || TMainThread::IsMainThread()) HandleLog(task, engineLevel, line);
}

}  // namespace velmora
