/*
 * Builds the road a plan names from a table of road kinds and their factories, and reports a
 * converting source's progress to its row and to its step's share.
 */
#include "merge/Road.h"

#include "merge/IntermediatesRoad.h"
#include "merge/OnePassRoad.h"
#include "merge/ProgressPercent.h"
#include "merge/SmartRoad.h"
#include "merge/StreamCopyRoad.h"

namespace velmora {

namespace {

// One instance per road class lets the table hold plain function pointers.
template <typename Road>
std::unique_ptr<TRoad> Make(TRoadHost &host) {
  return std::make_unique<Road>(host);
}

struct TRoadRow {
  TMergeRoad Road;
  std::unique_ptr<TRoad> (*Make)(TRoadHost &);
};
constexpr TRoadRow kRoads[] = {
    {TMergeRoad::Intermediates, &Make<TIntermediatesRoad>},
    {TMergeRoad::StreamCopy, &Make<TStreamCopyRoad>},
    {TMergeRoad::OnePass, &Make<TOnePassRoad>},
    {TMergeRoad::Smart, &Make<TSmartRoad>},
};

}  // namespace

std::unique_ptr<TRoad> MakeRoad(TMergeRoad road, TRoadHost &host) {
  for (const TRoadRow &row : kRoads)
    if (row.Road == road) return row.Make(host);
  // A road with no row in the table becomes the intermediates road.
  return std::make_unique<TIntermediatesRoad>(host);
}

void TellSourceProgress(TRoadHost &host, int source, int step, int currentMs, int totalMs) {
  TSourceStatus status = host.Source(source);
  status.State = TSourceState::Converting;
  // Whole seconds, cut down: 2999 ms shows as 2.
  status.Seconds = currentMs / 1000;
  status.Percent = ProgressPercent(currentMs, totalMs);
  status.Progress = true;
  host.SetSource(status);
  // An unknown total (0 or less) reports the step as not yet started.
  host.StepDone(step, totalMs > 0 ? double(currentMs) / totalMs : 0);
}

}  // namespace velmora
