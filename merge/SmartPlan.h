#pragma once
// What a smart merge of a plan will do, known before anything is written:
// each source's facts, which sources are copied and why the others are
// encoded, why the merge would go through one pass instead, and about how
// long it takes. The road and the merge's plan both make it here.
#include <string>
#include <vector>

#include "merge/MergePlan.h"
#include "merge/SmartChoice.h"

namespace velmora {

struct TSmartPlan {
  std::vector<TSmartFacts> Facts;
  TSmartChoice Choice;
  // Why the sources cannot be joined so, and go through one pass ("": they can).
  std::string Refusal;
  int SetupId = -1;  // the parameter set id of encoded H.264 parts
  double EstimatedSeconds = 0;  // the wall time the road is expected to take
};

// The smart plan of `plan`, whose sources' media are filled; false with the
// reason in `error` when a source cannot be read. The codec libraries must
// be loaded.
bool MakeSmartPlan(const TMergePlan &plan, TSmartPlan &smart, std::string &error);

}  // namespace velmora
