/*
 * Prepares the stream-copy road by refusing the merge when the copy-join libraries cannot load or
 * the streams differ. Otherwise it opens the sources and sets up one join that copies every
 * source.
 */
#include "merge/StreamCopyRoad.h"

#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/WorkCost.h"

namespace velmora {

bool TStreamCopyRoad::Prepare() {
  const TMergePlan &plan = host_.Plan();
  std::string problem;
  if (!LoadCopyJoinLibraries(problem)) return host_.Refuse(TMergeFailure::NoLibraries, "", problem);
  std::vector<std::string> paths;
  for (const TMergeSource &source : plan.Sources) paths.push_back(source.Input.FileName);
  // The check works on the file paths alone, before the host opens the sources.
  const std::string mismatch = CopyJoinMismatch(paths, FinalExtension(plan.Preset));
  if (!mismatch.empty()) return host_.Refuse(TMergeFailure::StreamsDiffer, "", "", mismatch);
  if (!host_.OpenSources(false)) return false;
  std::vector<TInputOptions> inputs;
  for (const TMergeSource &source : plan.Sources) inputs.push_back(source.Input);
  return SetUpJoin(inputs, CopyJoinRecord(plan), {TMergeStepKind::CopySource, kCopyCost, 1, true});
}

}  // namespace velmora
