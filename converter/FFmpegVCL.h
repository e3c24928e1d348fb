#pragma once
// The converter component: owns an ordered list of conversion tasks, runs
// them one after another on the calling thread or several at a time on
// worker threads, and reports progress, log lines, hooks and termination
// through events that carry the task's index.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/EventLock.h"
#include "converter/FFmpegList.h"
#include "converter/FFmpegLogger.h"
#include "converter/OptionRecords.h"
#include "libav/Bitmap.h"
#include "libav/ConvertTypes.h"
#include "media/AVProbe.h"

namespace velmora {

using TBeforeHookEvent =
    std::function<void(int AIndex, std::int64_t APTS, THookAction &AHookAction)>;
using TCustomHookEvent = std::function<void(int AIndex, TBitmap &ABitmap, int AFrameNumber,
                                            std::int64_t APTS, bool &AUpdate, bool &AStopHook)>;
using TLogEvent = std::function<void(int AIndex, TLogLevel ALogLevel, const std::string &AMsg)>;
using TPreviewBitmapEvent =
    std::function<void(int AIndex, const TBitmap &ABitmap, int AFrameNumber, std::int64_t APTS)>;
using TProgressEvent = std::function<void(int AIndex, int AFrameNumber, int AFPS,
                                          int ACurrentDuration, float AQuality, float ABitRate,
                                          std::int64_t ACurrentSize, int ATotalOutputDuration)>;
using TTerminateEvent =
    std::function<void(int AIndex, bool AFinished, bool AException, const std::string &AMessage)>;

class TCustomFFmpegVCL : public TLogLineTarget {
 public:
  TCustomFFmpegVCL();
  ~TCustomFFmpegVCL() override;
  TCustomFFmpegVCL(const TCustomFFmpegVCL &) = delete;
  TCustomFFmpegVCL &operator=(const TCustomFFmpegVCL &) = delete;

  // Events; set them before tasks run.
  TBeforeHookEvent OnBeforeHook;
  TCustomHookEvent OnCustomHook;
  TLogEvent OnLog;
  TPreviewBitmapEvent OnPreviewBitmap;
  TProgressEvent OnProgress;
  TTerminateEvent OnTerminate;

  std::string About;
  static std::string Version() { return "2.4a"; }

  TLogLevel LogLevel() const { return logLevel_; }
  void SetLogLevel(TLogLevel level);
  int ProgressInterval() const { return progressInterval_; }
  void SetProgressInterval(int milliseconds);
  TConvertPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TConvertPriority priority) { threadPriority_ = priority; }
  bool Preview() const { return preview_; }
  void SetPreview(bool on);
  bool PreviewBitmap() const { return previewBitmap_; }
  // Codec threads of the tasks started from now on (0: one, the engine's own;
  // TCustomFFmpeg::kLibraryThreads: as many as each codec chooses).
  int CodecThreads() const { return codecThreads_; }
  void SetCodecThreads(int threads) {
    codecThreads_ = threads > 0 ? threads : threads < 0 ? TCustomFFmpeg::kLibraryThreads : 0;
  }
  void SetPreviewBitmap(bool on);

  bool LoadLibraries(const std::string &libraryPath);
  bool LibrariesLoaded() const;
  void UnloadLibraries();

  // A new task with `fileName` as its input; its index, or -1 with LastError.
  int CreateTask(const std::string &fileName, TInputOptions *options = nullptr);
  // Opens a further input of a task before its output is given: the
  // output takes each kind of stream from the first input that has it.
  // False with LastError. A bad index raises EListError.
  bool AddTaskInput(int taskIndex, const std::string &fileName, TInputOptions *options = nullptr);
  // Gives a task its output; false with LastError. A bad index raises EListError.
  bool SetTaskOutput(int taskIndex, const std::string &fileName,
                     TOutputOptions *options = nullptr);
  int TaskCount() const { return tasks_.Count(); }
  // The task's first opened input (read its container duration).
  AVFormatContext *TaskInputContext(int taskIndex) const;
  // Exchanges the places of two tasks that are not running, so that a task
  // keeps following the row that a client moved.
  void SwapTasks(int a, int b);

  // ---- running tasks ----
  // A run is the tasks that had not run when StartTasks was called. Each of
  // them ends with one OnTerminate(index) while it is in the list, and the
  // run ends with one OnTerminate(-1) once none of its tasks is left to end.
  // threadCount <= 0: one after another on the calling thread, returning
  // when the run has ended; n > 0: at most n at once on worker threads,
  // returning at once.
  void StartTasks(int threadCount);
  // Hold and continue the tasks running on worker threads (a task running on
  // the calling thread is not held).
  void PauseTasks();
  void ResumeTasks();

  // ---- ending tasks ----
  // Three calls end tasks; they share one set of rules:
  // - No task of the run starts after the call, except that DeleteTask
  //   leaves the run's other tasks to start as usual.
  // - StopTasks keeps the tasks: each one that has not terminated ends with
  //   its OnTerminate (finished false; a task that never ran did not fail).
  //   DeleteTask and RemoveAllTasks take the tasks out of the list (the
  //   tasks after a deleted one move up and are renumbered): a removed task
  //   is stopped, and none of its OnLog, OnProgress or OnTerminate events is
  //   delivered once the call has begun.
  // - The run's OnTerminate(-1) is delivered once, when no task of the run
  //   is left to end: by the call that ended or removed the last of them, or
  //   by the last task as it ends.
  // - Outside a handler each call waits: it returns when the tasks it ended
  //   have delivered their ends, or, removed, have stopped and been freed.
  // - From inside a handler (OnLog, OnProgress, OnTerminate) a call cannot
  //   wait for tasks that need the event lock the handler holds: StopTasks
  //   returns at once and the ends follow after the handler returns;
  //   DeleteTask and RemoveAllTasks return at once with the tasks out of the
  //   list and their events already silenced, and a run's end they cause is
  //   delivered from inside the call. Their threads end soon after; the
  //   tasks are freed by the next of these calls made outside a handler (or
  //   with the component). Hook and preview events do not run under the
  //   event lock: a removed task may deliver one until it has stopped.
  // A handler may call these three, PauseTasks, ResumeTasks and
  // DetachEvents; StartTasks is not for handlers. Freeing the component
  // (Shutdown) is not one of them: running tasks are stopped and deliver
  // their OnTerminate, tasks that never ran end without one, and the run's
  // end is not delivered.
  // A bad index raises EListError (DeleteTask).
  void StopTasks();
  void DeleteTask(int taskIndex);
  void RemoveAllTasks();

  // Clears OnLog, OnProgress and OnTerminate under the event lock: none of
  // them is called once this returns (a handler that is running finishes
  // first). On the main thread, calls posted to it are served meanwhile,
  // since a running handler may be waiting for one.
  void DetachEvents();

  std::string LastError() const;
  TAVProbe &Probe() { return probe_; }

  // The task at an index (EListError when there is none).
  TFFmpeg &Task(int taskIndex) const { return tasks_.Get(taskIndex); }

 protected:
  // Connects the hook receiver the task's output record asked for.
  void ConnectHookReceivers(TFFmpeg &task);
  // The engine's and the library's lines, the task's progress and end.
  virtual void HandleBeforeHook(TFFmpeg &task, std::int64_t pts, THookAction &action);
  virtual void HandleCustomHook(TFFmpeg &task, TBitmap &bitmap, int frameNumber,
                                std::int64_t pts, bool &update, bool &stopHook);
  virtual void HandleLog(TFFmpeg *task, int engineLevel, const std::string &message);
 public:
  // Delivers a picture through OnPreviewBitmap on the main thread; the
  // calling worker waits until the event has returned.
  virtual void HandlePreviewBitmap(TFFmpeg &task, const TBitmap &bitmap, int frameNumber,
                                   std::int64_t pts);

 protected:
  virtual void HandleProgress(TFFmpeg &task, int frameNumber, int fps, int currentDuration,
                              float quality, float bitRate, std::int64_t currentSize,
                              int totalOutputDuration);
  virtual void HandleTerminate(TFFmpeg &task);

  void DeliverLibraryLine(int engineLevel, const std::string &line) override;

  // Leaves the registry and stops and frees every task. A class derived from
  // this one calls it first in its own destructor, so that no task thread
  // calls a handler of an object that is already being taken apart.
  void Shutdown();

 private:
  void ConnectReceivers(TFFmpeg &task);
  void PrepareTask(TFFmpeg &task);
  void SetLastError(const std::string &text);
  // OnTerminate, with what it throws caught and logged; the event lock is held.
  void FireTerminate(int index, bool finished, bool exception, const std::string &message);

  // ---- a run and its bookkeeping (converter/RunningTasks.cpp) ----
  enum class TEnding { Stop, Remove, Shutdown };
  // The one way tasks end while a run may be going, by the rules above:
  // `tasks` are stopped (Stop), stopped and taken out of the list (Remove),
  // or stopped as the component goes (Shutdown). Takes the event lock.
  void EndTasks(const std::vector<TFFmpeg *> &tasks, TEnding ending);
  // Waits until every removed task has ended, then frees it; never from a
  // handler, which may hold what a removed task needs to end.
  void FreeRemovedTasks();
  bool IsRemoved(const TFFmpeg *task) const;
  bool RemovedTaskRunsHere() const;
  // Thread mode: starts the next waiting tasks while fewer than the thread
  // count run.
  void FillSlots();
  // The waiting task first in the list, counted as started, with the run
  // settings.
  TFFmpeg &TakeNextTask();
  // The run's OnTerminate(-1) once no task of it is left to end.
  void EndRunIfOver();

  mutable std::mutex errorLock_;
  std::string lastError_;
  TLogLevel logLevel_ = llInfo;
  int progressInterval_ = 500;
  TConvertPriority threadPriority_ = tpNormal;
  bool preview_ = false;
  bool previewBitmap_ = false;
  int codecThreads_ = 0;
  TAVProbe probe_;
  TFFmpegList tasks_;
  // Held while OnLog, OnProgress and OnTerminate run, and by the start
  // sequence; a terminating task starts the next one while holding it.
  TEventLock eventLock_;
  // One preview delivery at a time: the hand-over slot is shared by all tasks.
  std::mutex previewSlotLock_;
  bool shutDown_ = false;

  // The run, under the event lock.
  bool threadMode_ = false;
  std::size_t threadCount_ = 0;
  bool runActive_ = false;          // its OnTerminate(-1) is still owed
  std::vector<TFFmpeg *> waiting_;  // its tasks not started yet
  std::vector<TFFmpeg *> slots_;    // tasks it started that have not ended, removed ones too
  std::vector<TFFmpeg *> owed_;     // its tasks whose OnTerminate is still to come
  // Tasks taken out of the list that may not have ended yet.
  std::vector<std::unique_ptr<TFFmpeg>> removed_;
  // One caller at a time frees removed tasks.
  std::mutex freeLock_;
  std::atomic<std::thread::id> freeingThread_{};  // while it frees them
};

// The component as the windows use it.
class TFFmpegVCL final : public TCustomFFmpegVCL {
 public:
  ~TFFmpegVCL() override { Shutdown(); }
};

}  // namespace velmora
