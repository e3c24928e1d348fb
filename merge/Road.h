#pragma once
// A road of a merge: how its sources become the output — through
// intermediate files, by copying their packets, in one pass, … The job makes
// one road from the plan for each merge. The road prepares what it needs,
// runs its work on the job's converters, says how far it is, and however it
// ends hands the job one TRoadEnd. Only the job turns that into the outcome,
// checks the output, publishes it or removes what the merge claimed, and
// tells the listener, once. Pause, resume and stop live in the job too: they
// reach the converters and the appends of every road alike. A new road is a
// new class with a row in MakeRoad's table, not a branch in the job.
//
// Threads: Prepare runs on the thread that prepares the merge and Run on the
// one that runs it; every other call comes on the job's thread, one at a
// time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "converter/FFmpegVCL.h"
#include "merge/AppendFile.h"
#include "merge/MergePlan.h"
#include "merge/MergeResult.h"
#include "merge/MergeStatus.h"
#include "merge/ProgressTracker.h"

namespace velmora {

// The job's two converters: the sources into intermediates, and whatever
// writes the output.
enum class TConverterRole { Sources, Output };

// How a converter's task ended.
struct TTaskEnd {
  bool Finished = false;   // it ran to its end
  bool Exception = false;  // it failed
  std::string Message;     // why
  int FailedInput = -1;    // the task's input whose file failed it (-1: none)
  // How much of each of the task's inputs could be read (the engine's
  // ReadLengthsUs; empty when not known).
  std::vector<std::int64_t> ReadUs;
};

// What happened on a road, as it hands it to the job's end.
struct TRoadEnd {
  bool WorkFinished = false;  // the work ran to its end: Output holds the whole merge
  // A failure before or beside the work (could not set up, claim or join).
  TMergeFailure Failure = TMergeFailure::None;
  std::string FailedPath;
  std::string LibraryError;
  std::string Detail;           // which source differs and in what (StreamsDiffer)
  std::string FinalSetupError;  // the output could not be set up
  std::string FinalError;       // the work's own error
  std::string Output;           // the file written, under its hidden name ("": none)
  TOutputOptions Record;        // what the output was written with
  bool CopiedStreams = false;   // the output holds the sources' own streams
  // Where each source's pictures and sound begin in the output, when the
  // road knows it (for the check).
  std::vector<std::int64_t> VideoStartsUs, AudioStartsUs;
  bool ReachedOutput = false;      // the road got as far as making the output
  bool KeepIntermediates = false;  // stopped before the join: the intermediates stay
  // Why the road went through one pass instead of its own way ("": it did not).
  std::string Fallback;
};

// What a road may ask of its job.
class TRoadHost {
 public:
  virtual ~TRoadHost() = default;
  // The plan as prepared so far. It changes only through the calls below,
  // on the thread that prepares or runs the merge.
  virtual const TMergePlan &Plan() const = 0;
  virtual void SetIntermediate(int source, const TOutputOptions &record, const std::string &path) = 0;
  virtual void SetSourceError(int source, const std::string &error) = 0;
  // How much of a source could be read (microseconds), once its reading ended.
  virtual void SetSourceRead(int source, std::int64_t readUs) = 0;

  virtual TFFmpegVCL &Converter(TConverterRole role) = 0;
  virtual TAppendControl &Appends() = 0;
  // Loads the codec libraries, claims the output folder and opens each
  // source to learn what it holds (the plan's Media); with `keepTasks` its
  // task stays in the source converter at the source's index. False when
  // the merge cannot start: it has been refused already.
  virtual bool OpenSources(bool keepTasks) = 0;
  // Ends a merge that could not start (always false, for `return Refuse(…)`).
  virtual bool Refuse(TMergeFailure failure, const std::string &path,
                      const std::string &libraryError, const std::string &detail = "") = 0;
  // Creates a source's intermediate file, or the output's hidden file;
  // "" with the system's reason in `why`.
  virtual std::string ClaimIntermediate(int source, std::string &why) = 0;
  virtual std::string ClaimOutput(std::string &why) = 0;

  virtual bool StopAsked() const = 0;
  // Starts the converter's tasks as the user wants them now: paused while
  // the merge is paused, stopped when a stop came meanwhile. threads <= 0:
  // one after another on this thread, returning when they have ended.
  virtual void StartTasks(TConverterRole role, int threads) = 0;

  virtual void SetPhase(TMergePhase phase) = 0;
  virtual TSourceStatus Source(int source) const = 0;
  // A source's row changes (reported when it differs); a progress report
  // that comes while the merge is paused leaves the row paused.
  virtual void SetSource(TSourceStatus status) = 0;
  // The road's progress: a step's share done, which kind it works on.
  virtual void StepDone(int step, double share) = 0;
  virtual void Working(TMergeStepKind kind, bool working) = 0;
  virtual void Gate(TMergeGate gate) = 0;
  // The one end of the merge; the road does nothing more after it.
  virtual void End(TRoadEnd end) = 0;
};

class TRoad {
 public:
  explicit TRoad(TRoadHost &host) : host_(host) {}
  virtual ~TRoad() = default;
  TRoad(const TRoad &) = delete;
  TRoad &operator=(const TRoad &) = delete;

  // Opens what the road needs and sets up its tasks; false when the merge
  // cannot start (refused through the host, with its reason).
  virtual bool Prepare() = 0;
  // The road's steps in their order, once prepared.
  virtual std::vector<TRoadStep> Steps() const = 0;
  // Starts the work.
  virtual void Run() = 0;
  // The converters' events.
  virtual void TaskProgress(TConverterRole /*role*/, int /*task*/, int /*currentMs*/,
                            int /*totalMs*/) {}
  virtual void TaskEnded(TConverterRole /*role*/, int /*task*/, const TTaskEnd & /*end*/) {}
  // All tasks of the converter's run have ended.
  virtual void RunEnded(TConverterRole /*role*/) {}

 protected:
  TRoadHost &host_;
};

// A source converted by a task of its own is `currentMs` of `totalMs` into
// it: its row shows it converting at that point, and `step` is done so far.
void TellSourceProgress(TRoadHost &host, int source, int step, int currentMs, int totalMs);

// The road of the plan's choice.
std::unique_ptr<TRoad> MakeRoad(TMergeRoad road, TRoadHost &host);

}  // namespace velmora
