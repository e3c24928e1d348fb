#include "merge/OnePassRoad.h"

#include <filesystem>

#include "merge/OnePassRecords.h"

namespace velmora {

bool TOnePassRoad::Prepare() {
  const TMergePlan &plan = host_.Plan();
  if (plan.Sources.size() > static_cast<std::size_t>(kMaxOnePassSources))
    return host_.Refuse(TMergeFailure::CannotSetUpSource,
                        plan.Sources[kMaxOnePassSources].Input.FileName,
                        "one pass takes at most " + std::to_string(kMaxOnePassSources) +
                            " sources");
  // Each source is opened once on its own to learn what it holds (a script
  // source may need its library registered first); its part of the join is
  // set up from that.
  if (!host_.OpenSources(false)) return false;
  return SetUpOnePassJoin();
}

}  // namespace velmora
