#pragma once
// The roads on which one task of the output converter reads every source in
// turn, each source a part of the engine's join (one pass, stream copy): the
// sources' rows follow the output's time, the part being written is the
// step, and the task's end is the road's end.
#include <string>
#include <utility>
#include <vector>

#include "merge/Road.h"

namespace velmora {

class TPartsRoad : public TRoad {
 public:
  using TRoad::TRoad;
  std::vector<TRoadStep> Steps() const override;
  void Run() override;
  void TaskProgress(TConverterRole role, int task, int currentMs, int totalMs) override;
  void TaskEnded(TConverterRole role, int task, const TTaskEnd &end) override;
  void RunEnded(TConverterRole role) override;

 protected:
  // What each part's step is.
  struct TPartWork {
    TMergeStepKind Kind = TMergeStepKind::EncodeSource;
    double Cost = 1;
    double Parallel = 1;
    bool CopiedStreams = false;  // the output keeps the sources' own streams
  };
  // Opens every source as an input of one output task (`inputs` in the
  // plan's order) and claims the output it writes with `record`; false when
  // the merge cannot start (refused with the reason).
  bool SetUpJoin(std::vector<TInputOptions> inputs, TOutputOptions record, TPartWork work);
  // The same for the one-pass join: every source decoded once and encoded
  // straight into the output with the final record.
  bool SetUpOnePassJoin();
  // The join's end, handed on to the job's end; a road that checks its join
  // before it ends may take another turn here.
  virtual void Finish(TRoadEnd end) { host_.End(std::move(end)); }
  // The first part's step among the road's steps (steps before it belong
  // to work done before the join).
  int firstPartStep_ = 0;

 private:
  // Each part's length in milliseconds, from the sources' durations.
  std::vector<std::int64_t> PartLengthsMs() const;
  // The rows at the task's end: a failed input fails its source.
  void EndRows();

  TPartWork work_;
  TOutputOptions record_;
  std::string output_;
  TTaskEnd ended_;
};

}  // namespace velmora
