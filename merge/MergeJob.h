#pragma once
// A merge as a job of its own: it owns the converters, the thread their
// events are handled on and the claims of the files it writes, and reports
// through typed events. The window and the command-line merge both drive it
// with Prepare/Run (or Start), Pause, Resume and Stop.
//
// How the sources become the output is the road's business (merge/Road.h):
// the job makes the plan's road, hands it the converters' events, and keeps
// what every road shares — pause, resume and stop, the rows, the progress
// record and the one end of a merge, which decides the outcome, checks the
// output, publishes it or removes what the merge claimed, and tells the
// listener once.
//
// Threads and locks:
// - The converters deliver their events on their threads with their event
//   lock held; the job hands them to its own thread (the events queue), so
//   no converter waits for a listener. The road runs there, one call at a
//   time.
// - `lock_` guards the plan, the phase, the pause and stop requests, the
//   rows, the progress and the result. The plan is written only by the
//   thread that prepares the merge (before Run) and then only on the job's
//   thread, each time under `lock_`; those two threads may read it without
//   the lock, every other thread reads it through PreparedPlan().
// - The job never calls its listener while it holds its own lock; a
//   listener must not wait for a converter or for the job's thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "converter/FFmpegVCL.h"
#include "merge/AppendFile.h"
#include "merge/EventQueue.h"
#include "merge/MergePlan.h"
#include "merge/MergeProgress.h"
#include "merge/MergeResult.h"
#include "merge/MergeStatus.h"
#include "merge/OnePassRecords.h"
#include "merge/OutputClaims.h"
#include "merge/ProgressTracker.h"
#include "merge/Road.h"

namespace velmora {

// What a merge reports. Every call but Log comes on the job's thread or on
// the thread of a command, never with the job's lock held.
class TMergeListener {
 public:
  virtual ~TMergeListener() = default;
  virtual void PhaseChanged(TMergePhase) {}
  virtual void SourceChanged(const TSourceStatus &) {}
  // The merge's progress: step k of n, the shares done, paused, the time so
  // far and the time left (merge/MergeProgress.h).
  virtual void Progress(const TMergeProgressRecord &) {}
  // A converter's log line, on the thread that logged it, which may hold a
  // converter's locks: the listener must not wait for anything there.
  virtual void Log(int /*task*/, TLogLevel, const std::string &) {}
  // The merge is over, whichever way (also one that could not start); told
  // once per merge.
  virtual void Ended(const TMergeResultRecord &) {}
};

class TMergeJob : private TRoadHost {
 public:
  using TClock = std::chrono::steady_clock;

  TMergeJob();
  ~TMergeJob() override;
  TMergeJob(const TMergeJob &) = delete;
  TMergeJob &operator=(const TMergeJob &) = delete;

  // Replaces the listener (null: none); not while a merge runs.
  void SetListener(TMergeListener *listener);
  // Called when a script source was opened with the script library's error
  // picture, before it is opened again; empty: such sources are taken as
  // they are.
  std::function<void()> RegisterScriptSource;
  // Called on the job's thread as a merge passes each boundary between its
  // phases (empty: nothing); a test may hold the thread there.
  std::function<void(TMergeGate)> OnGate;
  // The clock the progress is timed with (a test's scripted one); set while
  // no merge runs.
  void SetClock(std::function<TClock::time_point()> clock);

  // Opens the sources and sets up the plan's road (the sources' media,
  // intermediate paths and records are filled in). False when the merge
  // cannot start (its end has then been reported), or at once, with nothing
  // reported, while another merge runs. A merge prepared and never run is
  // dropped, unreported.
  bool Prepare(const TMergePlan &plan);
  // Runs what Prepare set up. With a concurrency of 0 the sources convert
  // on this thread, one after another, before it returns.
  void Run();
  bool Start(const TMergePlan &plan);
  // Halts the work at its next check, whatever the road does; Resume goes on.
  void Pause();
  void Resume();
  // Asks the merge to stop and waits for its running tasks to end (their
  // end is handled on the job's thread): the caller must not hold a lock
  // that the listener takes. Once the merge's end has begun a stop comes too
  // late and changes nothing: the end keeps a checked output (and says the
  // stop came late) or removes one not yet published.
  void Stop();
  // The owner goes: tasks stop, the job's thread ends, nothing more is
  // reported, nothing is joined or encoded, and the files the merge made go.
  void Close();
  // Removes the intermediates that a merge stopped while its sources
  // converted kept (a new merge, a cleared list or the window's end makes
  // them useless); nothing while a merge runs.
  void RemoveLeftovers();

  TMergePhase Phase() const;
  bool Paused() const;
  // The plan as Prepare filled it.
  TMergePlan PreparedPlan() const;
  // The result the last merge ended with.
  TMergeResultRecord LastResult() const;
  // The last progress record of the merge under way (or the last one's).
  TMergeProgressRecord Progress() const;
  // The output a plan's merge writes (the road's extension); the output
  // folder's "ALL_" + the first source's name.
  static std::string OutputPathOf(const TMergePlan &plan);

  // The merge's converters: the sources into intermediates, and whatever
  // writes the output. The job's destructor detaches their handlers before
  // anything the handlers use goes.
  TFFmpegVCL SourceConverter;
  TFFmpegVCL JoinConverter;

 private:
  // ---- What the road asks (MergeJobRoadHost.cpp) ----
  const TMergePlan &Plan() const override { return plan_; }
  void SetIntermediate(int source, const TOutputOptions &record, const std::string &path) override;
  void SetSourceError(int source, const std::string &error) override;
  void SetSourceRead(int source, std::int64_t readUs) override;
  TFFmpegVCL &Converter(TConverterRole role) override;
  TAppendControl &Appends() override { return appendControl_; }
  bool OpenSources(bool keepTasks) override;
  bool Refuse(TMergeFailure failure, const std::string &path, const std::string &libraryError,
              const std::string &detail) override;
  std::string ClaimIntermediate(int source, std::string &why) override;
  std::string ClaimOutput(std::string &why) override;
  bool StopAsked() const override;
  void StartTasks(TConverterRole role, int threads) override;
  void SetPhase(TMergePhase phase) override;
  TSourceStatus Source(int source) const override;
  void SetSource(TSourceStatus status) override;
  void StepDone(int step, double share) override;
  void Working(TMergeStepKind kind, bool working) override;
  void Gate(TMergeGate gate) override;
  // ---- The one end of a merge (MergeJobEnd.cpp) ----
  void End(TRoadEnd end) override;
  // What the end makes of the road's end; the check and the publishing
  // are done here too.
  TMergeResultRecord Outcome(const TRoadEnd &end, bool stopAsked);
  void CheckAndPublish(const TRoadEnd &end, TMergeResultRecord &result);
  void Finish(const TMergeResultRecord &result);

  // ---- Set-up (MergeJob.cpp, MergeJobRoadHost.cpp) ----
  int OpenSource(const TMergeSource &source);
  bool IsSource(const std::string &path) const;
  void RemoveClaimedFiles();
  TClock::time_point Now() const;

  // ---- The converters' events on the job's thread (MergeJobEvents.cpp) ----
  void ConnectConverters();
  // Hands a converter's event to the road of the merge it belongs to.
  void Dispatch(unsigned generation, const std::function<void(TRoad &)> &call);
  // Tells the listener the progress record (at most every 200 ms unless
  // `now`, and always when it says something new).
  void TellProgress(bool now);

  template <typename Call>
  void Tell(Call call) {
    TMergeListener *listener = listener_.load();
    if (listener && !closing_) call(*listener);
  }

  mutable std::mutex lock_;  // guards what follows up to the listener
  TMergePlan plan_;
  std::unique_ptr<TRoad> road_;
  TMergePhase phase_ = TMergePhase::Idle;
  bool active_ = false;   // from Prepare to the end of the merge
  bool running_ = false;  // Run was called
  bool ending_ = false;   // the end has begun: stops come too late
  bool paused_ = false;
  bool stopRequested_ = false;
  std::vector<TSourceStatus> sources_;
  TMergeResultRecord result_;  // of the merge under way, then of the last one
  std::string wantedOutput_;   // the output's name as asked for
  std::vector<std::string> createLog_;  // lines logged while a source is opened
  bool capturing_ = false;
  TProgressTracker tracker_;
  TMergeProgressRecord progress_;
  TClock::time_point lastTold_{};
  std::function<TClock::time_point()> clock_;

  std::atomic<TMergeListener *> listener_{nullptr};
  std::atomic<bool> closing_{false};
  // Counts the merges, so that an event of an earlier merge still queued
  // reaches no road of a later one.
  std::atomic<unsigned> generation_{0};
  // Held while the road's tasks are started on worker threads, so that a
  // stop finds them started or keeps them from starting.
  std::mutex startLock_;
  std::mutex claimsLock_;  // guards claims_
  TOutputClaims claims_;
  TAppendControl appendControl_;
  TEventQueue events_;
};

}  // namespace velmora
