/*
 * Runs a join as one output-converter task whose inputs are every source in the plan's order.
 * SetUpJoin, or SetUpOnePassJoin which builds the records and calls it, opens the inputs, claims
 * the output and stores the work, record and output path that Steps, Run and RunEnded read later.
 * While the task runs, TaskProgress maps the output's elapsed time onto the sources' lengths to
 * update rows and steps. TaskEnded keeps the task's end, and RunEnded turns it into final rows and
 * the road's end.
 */
#include "merge/PartsRoad.h"

#include <algorithm>

#include "merge/OnePassRecords.h"
#include "merge/ProgressPercent.h"
#include "merge/WorkCost.h"

namespace velmora {

// A negative duration counts as zero length, so it cannot pull later parts' start times backwards.
std::vector<std::int64_t> TPartsRoad::PartLengthsMs() const {
  std::vector<std::int64_t> lengths;
  for (const TMergeSource &source : host_.Plan().Sources)
    lengths.push_back(std::max<std::int64_t>(source.Media.DurationUs / 1000, 0));
  return lengths;
}

// There is one step per source in plan order, each carrying the part's index and its length in
// seconds, all with the kind, cost and parallel count that SetUpJoin stored in work_.
std::vector<TRoadStep> TPartsRoad::Steps() const {
  std::vector<TRoadStep> steps;
  const std::vector<std::int64_t> lengths = PartLengthsMs();
  for (std::size_t i = 0; i < lengths.size(); ++i)
    steps.push_back({work_.Kind, static_cast<int>(i), lengths[i] / 1000.0, work_.Cost,
                     work_.Parallel});
  return steps;
}

bool TPartsRoad::SetUpJoin(std::vector<TInputOptions> inputs, TOutputOptions record,
                           TPartWork work) {
  const TMergePlan &plan = host_.Plan();
  TFFmpegVCL &converter = host_.Converter(TConverterRole::Output);
  int task = -1;
  // `inputs` is indexed alongside plan.Sources, so it must hold no more entries than the plan has
  // sources. The first input creates the task and yields its id, and each later one is added to
  // that task; setup stops at the first input that cannot open and names that input's path.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // An input may be a file made from its source (the smart road's parts).
    const std::string &path =
        inputs[i].FileName.empty() ? plan.Sources[i].Input.FileName : inputs[i].FileName;
    const bool opened = i == 0 ? (task = converter.CreateTask(path, &inputs[i])) >= 0
                               : converter.AddTaskInput(task, path, &inputs[i]);
    if (!opened)
      return host_.Refuse(TMergeFailure::CannotOpenSource, path, converter.LastError());
  }
  std::string why;
  const std::string output = host_.ClaimOutput(why);
  // An empty path means no output could be claimed; `why` carries the reason into the refusal.
  if (output.empty()) return host_.Refuse(TMergeFailure::CannotWrite, plan.OutputFolder, why);
  // A failure to set the output is reported against the first source's file name, because no
  // single input caused it.
  if (!converter.SetTaskOutput(task, output, &record))
    return host_.Refuse(TMergeFailure::CannotSetUpSource, plan.Sources.front().Input.FileName,
                        converter.LastError());
  // These are stored only after every step has succeeded, so a refused setup leaves the previous
  // values in place.
  work_ = work;
  record_ = record;
  output_ = output;
  return true;
}

void TPartsRoad::Run() {
  host_.SetPhase(TMergePhase::Encoding);
  host_.Working(work_.Kind, true);
  // The task begins with the first source's part.
  if (!host_.Plan().Sources.empty()) {
    // Marking the first row before the task starts shows it converting before the first progress
    // report arrives.
    TSourceStatus first = host_.Source(0);
    first.State = TSourceState::Converting;
    host_.SetSource(first);
  }
  host_.StartTasks(TConverterRole::Output, 1);
}

void TPartsRoad::TaskProgress(TConverterRole role, int, int currentMs, int) {
  if (role != TConverterRole::Output) return;
  // The source whose part is being written is the one the output's time
  // has reached; those before it are done.
  const std::vector<std::int64_t> lengths = PartLengthsMs();
  std::int64_t startMs = 0;
  // For example, take lengths 10000, 20000 and 5000 ms with currentMs 15000. The first part is
  // over (15000 ≥ 10000 and it is not last), so it finishes. The second is reached with 5000 of
  // 20000 ms done, so its step gets 0.25 and its row shows 5 seconds. The third starts at 30000,
  // is not reached, and its row is left as it is.
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::int64_t lengthMs = lengths[i];
    const std::int64_t doneMs = std::clamp<std::int64_t>(currentMs - startMs, 0, lengthMs);
    const bool reached = currentMs >= startMs;
    startMs += lengthMs;
    // The last part is never marked over here, even once the time passes its end; EndRows finishes
    // it when the task ends.
    const bool over = currentMs >= startMs && i + 1 < lengths.size();
    TSourceStatus status = host_.Source(static_cast<int>(i));
    if (over) {
      status.State = TSourceState::Finished;
      status.Percent = 100;
      status.Seconds = static_cast<int>(lengthMs / 1000);
      host_.StepDone(firstPartStep_ + static_cast<int>(i), 1);
    } else if (reached) {
      status.State = TSourceState::Converting;
      status.Percent = ProgressPercent(doneMs, lengthMs);
      status.Seconds = static_cast<int>(doneMs / 1000);
      status.Progress = true;
      // A zero-length part reports no progress instead of dividing by zero.
      host_.StepDone(firstPartStep_ + static_cast<int>(i), lengthMs > 0 ? double(doneMs) / lengthMs : 0);
    } else {
      continue;
    }
    host_.SetSource(status);
  }
}

void TPartsRoad::TaskEnded(TConverterRole role, int, const TTaskEnd &end) {
  if (role != TConverterRole::Output) return;
  // Kept for EndRows and RunEnded, which run after the task has ended.
  ended_ = end;
  const std::size_t count = host_.Plan().Sources.size();
  // Entries beyond the plan's sources are ignored, and a negative entry leaves that source's read
  // position unset.
  for (std::size_t i = 0; i < end.ReadUs.size() && i < count; ++i)
    if (end.ReadUs[i] >= 0) host_.SetSourceRead(static_cast<int>(i), end.ReadUs[i]);
}

void TPartsRoad::EndRows() {
  const int count = static_cast<int>(host_.Plan().Sources.size());
  const bool finished = ended_.Finished && !ended_.Exception;
  // Each row takes the first case that applies. The failed input fails even when the task
  // finished; otherwise a finished task finishes every row; otherwise, when a stop was asked, rows
  // that were converting or paused become stopped; any other row is left as it was.
  for (int i = 0; i < count; ++i) {
    TSourceStatus status = host_.Source(i);
    if (i == ended_.FailedInput) {
      status.State = TSourceState::Failed;
      host_.SetSourceError(i, ended_.Message);
    } else if (finished) {
      status.State = TSourceState::Finished;
      status.Percent = 100;
      status.Seconds = static_cast<int>(PartLengthUs(host_.Plan().Sources[i]) / 1000000);
      host_.StepDone(firstPartStep_ + i, 1);
    } else if (host_.StopAsked() && (status.State == TSourceState::Converting ||
                                     status.State == TSourceState::Paused)) {
      status.State = TSourceState::Stopped;
    } else {
      continue;
    }
    host_.SetSource(status);
  }
}

void TPartsRoad::RunEnded(TConverterRole role) {
  if (role != TConverterRole::Output) return;
  // Rows are settled before the WorkEnded gate and before Finish, so they are final by the time
  // either runs.
  host_.Working(work_.Kind, false);
  EndRows();
  host_.Gate(TMergeGate::WorkEnded);
  TRoadEnd end;
  end.WorkFinished = ended_.Finished && !ended_.Exception;
  end.FinalError = ended_.Message;
  end.Output = output_;
  end.Record = record_;
  end.CopiedStreams = work_.CopiedStreams;
  // Set for every outcome of this road, since its only task writes the output itself.
  end.ReachedOutput = true;
  Finish(std::move(end));
}

// The final record is built first because each source's input record is derived from it. Inputs
// follow the plan's order, as SetUpJoin requires. The work has one encode kind and CopiedStreams
// false, because every source is decoded and encoded.
bool TPartsRoad::SetUpOnePassJoin() {
  const TMergePlan &plan = host_.Plan();
  const TOutputOptions record = OnePassFinalRecord(plan);
  std::vector<TInputOptions> inputs;
  for (const TMergeSource &source : plan.Sources)
    inputs.push_back(OnePassInputRecord(plan, source, record));
  return SetUpJoin(inputs, record,
                   {TMergeStepKind::EncodeSource, EncodeCost(record),
                    BusyProcessors(1, plan.CodecThreads), false});
}

}  // namespace velmora
