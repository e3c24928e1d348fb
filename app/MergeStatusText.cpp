#include "app/MergeStatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora {

double MergeShareDone(TMergeStep step, double converted, double encoded) {
  converted = std::clamp(converted, 0.0, 1.0);
  encoded = std::clamp(encoded, 0.0, 1.0);
  switch (step) {
    case TMergeStep::Converting:
    case TMergeStep::Paused:
      return converted / 2;
    case TMergeStep::Joining:
      return 0.5;
    case TMergeStep::Encoding:
      return 0.5 + encoded / 2;
  }
  return 0;
}

std::string DurationText(long long seconds) {
  seconds = std::max(0LL, seconds);
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

std::string MergeStatusText(const TMergeProgress &p) {
  std::string what;
  switch (p.Step) {
    case TMergeStep::Converting:
      what = "正在转换第 " + std::to_string(p.Source) + "/" + std::to_string(p.Sources) + " 个文件";
      break;
    case TMergeStep::Paused:
      what = "已暂停";
      break;
    case TMergeStep::Joining:
      what = "正在合并转换后的文件";
      break;
    case TMergeStep::Encoding:
      what = "正在生成输出文件";
      break;
  }
  std::string text = what + "　已用时间 " + DurationText(p.ElapsedSeconds);
  if (p.Step == TMergeStep::Paused) return text;
  if (p.Done < 0.01) return text + "　剩余时间计算中";
  const double left = p.ElapsedSeconds * (1 - p.Done) / p.Done;
  return text + "　剩余约 " + DurationText(std::llround(left));
}

}  // namespace velmora
