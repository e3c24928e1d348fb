#pragma once
// The status bar's text while a merge runs: what it is doing, the time so
// far and the time left for the whole merge.
#include <string>

namespace velmora {

enum class TMergeStep { Converting, Paused, Joining, Encoding };

struct TMergeProgress {
  TMergeStep Step = TMergeStep::Converting;
  int Source = 0;  // the source being converted, 1-based
  int Sources = 0;
  double Done = 0;  // of the whole merge, 0 to 1
  long long ElapsedSeconds = 0;
};

// The share of the whole merge done: the sources' conversion is one half
// (each source by its duration), the final encode of the joined file, which
// encodes as much again, the other. `converted` is the conversion's share
// done (0 to 1), `encoded` the final encode's.
double MergeShareDone(TMergeStep step, double converted, double encoded);

// "正在转换第 2/3 个文件　已用时间 0:12　剩余约 0:30"; the time left once
// at least 1 % is done.
std::string MergeStatusText(const TMergeProgress &progress);

// 75 as "1:15", 3725 as "1:02:05".
std::string DurationText(long long seconds);

}  // namespace velmora
