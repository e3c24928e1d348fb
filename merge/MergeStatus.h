#pragma once
// The states a merge reports while it runs: what it does (its phase) and
// where each source is.
namespace velmora {

enum class TMergePhase {
  Idle,
  Converting,  // the sources become intermediates
  Joining,     // the intermediates are appended
  Encoding,    // the output is written (from the joined file, or from the sources)
};

enum class TSourceState { Waiting, Converting, Paused, Finished, Failed, Stopped };

struct TSourceStatus {
  int Index = 0;  // the source's place in the plan
  int Id = 0;     // the source's id in the plan (TMergeSource::Id)
  TSourceState State = TSourceState::Waiting;
  int Percent = 0;
  int Seconds = 0;        // of the source done so far (all of it once finished)
  bool Progress = false;  // a progress report: Percent and Seconds are new
};

// The moments at which a merge passes from one phase to the next; a test
// may hold the job's thread at each (TMergeJob::OnGate).
enum class TMergeGate {
  SourcesEnded,  // the sources' conversions have ended, the join not begun
  JoinEnded,     // the intermediates are joined, the final encode not started
  WorkEnded,     // the road's work has ended, the end not begun
  Checked,       // the output passed its check and is not yet published
  Published,     // the output has its name; the listener not yet told
};

}  // namespace velmora
