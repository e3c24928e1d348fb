#pragma once
// A merge as a job of its own: it owns the converters, the thread its
// converters' events are handled on and the appends, and it reports through
// typed events. The window and the command-line merge both drive it with
// Prepare/Run (or Start), Pause, Resume and Stop.
//
// Roads: the intermediates road converts every source into an intermediate
// MPEG program stream, appends them and encodes the joined file once more;
// the stream-copy road copies the sources' packets straight into the output;
// the one-pass road decodes every source once into one final encode.
//
// Threads: the converters deliver their events on their threads with their
// event lock held; the job hands them to its own thread, so no converter
// waits for a listener. The job never calls its listener while it holds its
// own lock; a listener must not wait for a converter or for the job's thread.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "converter/FFmpegVCL.h"
#include "merge/AppendFile.h"
#include "merge/EventQueue.h"
#include "merge/MergePlan.h"
#include "merge/MergeResult.h"
#include "merge/OutputClaims.h"

namespace velmora {

// The most sources the one-pass road takes: each is an input of one join.
inline constexpr int kMaxOnePassSources = kMaxInputFiles;

enum class TMergePhase {
  Idle,
  Converting,  // the sources become intermediates
  Paused,      // that, paused
  Joining,     // the intermediates are appended
  Encoding,    // the joined file (or the sources, copied) becomes the output
};

enum class TSourceState { Waiting, Converting, Paused, Finished, Failed, Stopped };

struct TSourceStatus {
  int Index = 0;  // the source's place in the plan
  TSourceState State = TSourceState::Waiting;
  int Percent = 0;
  int Seconds = 0;        // converted so far
  bool Progress = false;  // a progress report: Percent and Seconds are new
};

// What a merge reports. Every call but Log comes on the job's thread or on
// the thread of a command, never with the job's lock held.
class TMergeListener {
 public:
  virtual ~TMergeListener() = default;
  virtual void PhaseChanged(TMergePhase) {}
  virtual void SourceChanged(const TSourceStatus &) {}
  virtual void JoinProgress(int /*percent*/) {}
  // A converter's log line, on the thread that logged it, which may hold a
  // converter's locks: the listener must not wait for anything there.
  virtual void Log(int /*task*/, TLogLevel, const std::string &) {}
  // An append failed; the join goes on with the next file.
  virtual void AppendFailed(const std::string & /*reason*/) {}
  // The merge is over, whichever way (also one that could not start).
  virtual void Ended(const TMergeResultRecord &) {}
};

class TMergeJob {
 public:
  TMergeJob();
  ~TMergeJob();
  TMergeJob(const TMergeJob &) = delete;
  TMergeJob &operator=(const TMergeJob &) = delete;

  // Replaces the listener (null: none); not while a merge runs.
  void SetListener(TMergeListener *listener);
  // Called when a script source was opened with the script library's error
  // picture, before it is opened again; empty: such sources are taken as
  // they are.
  std::function<void()> RegisterScriptSource;

  // Opens the sources and sets up their conversions (the sources' media,
  // intermediate paths and records are filled in). False when the merge
  // cannot start (its end has then been reported), or at once, with nothing
  // reported, while another merge runs.
  bool Prepare(const TMergePlan &plan);
  // Runs what Prepare set up. With a concurrency of 0 the sources convert
  // on this thread, one after another, before it returns.
  void Run();
  bool Start(const TMergePlan &plan);
  void Pause();
  void Resume();
  // Asks the running phase to stop; waits for the running task to end, so
  // the caller must not hold a lock that the listener takes.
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
  // The output a plan's merge writes (the road's extension); the output
  // folder's "ALL_" + the first source's name.
  static std::string OutputPathOf(const TMergePlan &plan);

  // The merge's converters: the sources into intermediates (also tasks a
  // window makes when files are listed), and the joined file into the
  // output. The job's destructor detaches their handlers before anything
  // the handlers use goes.
  TFFmpegVCL SourceConverter;
  TFFmpegVCL JoinConverter;

 private:
  // Commands and set-up (MergeJob.cpp).
  bool Fail(TMergeFailure failure, const std::string &path, const std::string &libraryError);
  // Loads the libraries, claims the output folder and opens each source to
  // learn what it holds (its task kept with `keepTasks`, else deleted).
  bool OpenSources(bool keepTasks);
  bool PrepareSources();
  int OpenSource(const TMergeSource &source);
  // Claims the intermediate file of `source` ("" with why in `error`).
  std::string ClaimIntermediate(const TMergeSource &source, std::string &error);
  bool IsSource(const std::string &path) const;
  void SetPhase(TMergePhase phase);

  // The converters' events on the job's thread (MergeJobEvents.cpp).
  void ConnectConverters();
  void SourceProgress(int index, int currentMs, int totalMs);
  void SourceTerminated(int index, bool finished, bool exception, const std::string &message);
  void SourcesEnded();
  void JoinAndEncode();
  // Notes where each part's pictures and sound begin once they are joined.
  void RecordPartStarts(const std::vector<std::string> &parts);
  void EncodeProgress(int currentMs);
  void EncodeTerminated(int index, bool finished, bool exception, const std::string &message);
  void EncodeEnded();
  // Removes every file this merge made that is not the user's output yet.
  void RemoveClaimedFiles();
  // The finished output under its final name (false: why in `result`).
  bool PublishFinishedOutput(TMergeResultRecord &result);
  void Finish(TMergeResultRecord result);
  void ReportSource(const TSourceStatus &status);

  // The stream-copy road (MergeJobCopy.cpp).
  bool PrepareStreamCopy();
  void RunStreamCopy();

  // The one-pass road (MergeJobOnePass.cpp).
  bool PrepareOnePass();
  void RunOnePass();
  // The sources' rows follow the output's time: the part being encoded.
  void OnePassProgress(int currentMs);
  // The rows at the end of the one-pass encode; an error about an input
  // fails that source.
  void EndOnePassSources(bool finished, bool stopped, const std::string &error);
  // The sources' rows on a pause or resume of the one-pass encode.
  void MarkOnePassSources(TSourceState from, TSourceState to);

  template <typename Call>
  void Tell(Call call) {
    TMergeListener *listener = listener_.load();
    if (listener && !closing_) call(*listener);
  }

  mutable std::mutex lock_;  // guards what follows up to the converters
  TMergePlan plan_;
  TMergePhase phase_ = TMergePhase::Idle;
  bool joinPaused_ = false;
  bool stopRequested_ = false;
  std::vector<TSourceStatus> sources_;
  std::int64_t totalMs_ = 0;
  TMergeResultRecord result_;  // of the merge under way, then of the last one
  TOutputOptions finalRecord_;
  // Where each joined source's pictures and sound begin in the output, from
  // the lengths of its intermediate's tracks (-1: it has no such track).
  std::vector<std::int64_t> videoStarts_, audioStarts_;
  std::string wantedOutput_;            // the output's name as asked for
  std::string temporaryOutput_;         // where it is written until it is finished
  std::vector<std::string> createLog_;  // lines logged while a source is opened
  bool capturing_ = false;

  std::atomic<TMergeListener *> listener_{nullptr};
  std::atomic<bool> closing_{false};
  std::atomic<bool> sourceRunActive_{false};
  std::atomic<bool> encodeRunActive_{false};
  std::mutex claimsLock_;  // guards claims_
  TOutputClaims claims_;
  TAppendControl appendControl_;
  TEventQueue events_;
};

}  // namespace velmora
