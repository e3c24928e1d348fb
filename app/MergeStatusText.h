#pragma once
// The status bar's text while a merge runs, from the merge's progress
// record: its step and what the step does, the time so far and the time
// left.
#include <string>

#include "merge/MergeProgress.h"

namespace velmora {

// "第 2/5 步：正在转换第 2 个文件　已用时间 0:12　剩余约 0:30"; "剩余时间计算中"
// while the time left cannot be told yet; paused: "已暂停（第 2/5 步）　已用时间 0:12".
std::string MergeStatusText(const TMergeProgressRecord &progress);

// 75 as "1:15", 3725 as "1:02:05".
std::string DurationText(long long seconds);

}  // namespace velmora
