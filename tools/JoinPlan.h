#pragma once
// velmora-join --plan: the merge shown before anything is written. A table
// with one row per source (its number, its file, what it is, what the merge
// will do with it), then the road the merge takes and why, and the output's
// estimated size; or all of it as one JSON object on one line.
#include <string>

#include "merge/MergePlanReport.h"

namespace velmora {

// "MP4, H.264 1920x1080 (shown 16:9), turned 90°, 29.97 fps (variable), AAC 48000 Hz 2 ch, 12.3 s"
std::string SourceFactsLine(const TSourcePlan &source);
// "scale to 320x240, bands left and right; turn 90°; resample 48000 -> 44100 Hz"
std::string SourceActionsLine(const TSourceActions &actions);
// "road: stream copy (...)": the road and why.
std::string RoadLine(const TPlanRoad &road);
// A road's name, its words joined by `separator`: "stream copy",
// "intermediates", "one pass".
std::string RoadWord(TMergeRoad road, char separator);

// The table, the road line and the size line, each line ending in "\n".
std::string PlanTable(const TMergePlanReport &report);
// The plan as one JSON object: the exit status, the road, why, the
// estimated size, the message of a refused plan (null when none) and per
// source its path, error, what it is and the actions as named values.
std::string PlanJson(const TMergePlanReport &report, int status, const std::string &message);

}  // namespace velmora
