#pragma once
// The merge plan in the window's words: each source's line (what it is →
// what the merge does with it), shown as its row's tooltip, and the line
// under the list that says which road the merge takes, why, and about how
// large the output will be.
#include <string>

#include "merge/MergePlanReport.h"

namespace velmora {

// "MP4，H.264 1920x1080（显示 16:9），旋转 90°，29.97 帧/秒（可变），AAC 48000 Hz 2 声道，12.3 秒"
std::string SourceFactsText(const TSourcePlan &source);
// "缩放到 320x240，左右加黑边；旋转 90°；重采样 48000 → 44100 Hz"
std::string SourceActionsText(const TSourceActions &actions);
// The facts → the actions; for a source that could not be opened, why.
std::string SourcePlanText(const TSourcePlan &source);
// "合并方式：…；预计输出大小：约 12.3 MB"; empty without sources.
std::string MergeRoadText(const TMergePlanReport &report);

}  // namespace velmora
