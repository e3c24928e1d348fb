#pragma once
// The smart road: the output takes the video parameters of the sources that
// hold most of the merge's duration (the model); their packets are copied,
// and every other source is first encoded to exactly those parameters into
// a part file of its own (on the source converter, several at once). Then
// one task of the output converter joins the copied sources and the part
// files, copying every picture, the sound copied when every source's sound
// matches and encoded once otherwise. Before it ends the road checks its
// output and decodes every joint; when they fail, or when the sources
// cannot be joined so at all, the merge goes on through one pass and says
// why.
#include <string>
#include <vector>

#include "merge/PartsRoad.h"
#include "merge/SmartChoice.h"

namespace velmora {

class TSmartRoad : public TPartsRoad {
 public:
  using TPartsRoad::TPartsRoad;
  bool Prepare() override;
  std::vector<TRoadStep> Steps() const override;
  void Run() override;
  void TaskProgress(TConverterRole role, int task, int currentMs, int totalMs) override;
  void TaskEnded(TConverterRole role, int task, const TTaskEnd &end) override;
  void RunEnded(TConverterRole role) override;

 protected:
  void Finish(TRoadEnd end) override;

 private:
  int Threads() const;
  // The part tasks of the sources that are encoded; false when refused.
  bool PrepareParts();
  // Gives each part file the model's decoder setup; false when refused.
  bool GiveModelSetup();
  // Sets up the join of copied sources and part files; false when refused.
  bool SetUpSmartJoin();
  // Sets up one pass over every source instead; false when refused.
  bool SetUpOnePass();
  // Why the joined output is not good enough ("" when it is).
  std::string Judge(const TRoadEnd &end) const;
  void EndAfterParts();

  std::vector<TSmartFacts> facts_;
  TSmartChoice choice_;
  int setupId_ = -1;                    // the parameter set id of encoded H.264 parts
  int partThreads_ = 1;                 // codec threads of each part's encode
  std::vector<int> taskSources_;        // the source of each part task
  std::vector<std::string> partFiles_;  // each source's part file ("" when copied)
  std::string fallback_;                // why the merge goes through one pass
  std::string partError_;               // the first part that could not be made, and why
  bool onePass_ = false;
};

}  // namespace velmora
