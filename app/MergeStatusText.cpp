/*
 * Builds the status bar text for a running merge from its progress record: a step counter, what
 * the step does (looked up in kStepWords), the elapsed time and, once known, the time left.
 */
#include "app/MergeStatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora {

namespace {

// What each kind of step does; "%d" is its source's place, from 1.
struct TStepWords {
  TMergeStepKind Kind;
  const char *Words;
};
constexpr TStepWords kStepWords[] = {
    {TMergeStepKind::ConvertSource, "正在转换第 %d 个文件"},
    {TMergeStepKind::Join, "正在合并转换后的文件"},
    {TMergeStepKind::EncodeOutput, "正在生成输出文件"},
    {TMergeStepKind::CopySource, "正在复制第 %d 个文件"},
    {TMergeStepKind::EncodeSource, "正在编码第 %d 个文件"},
};

// Finds the record's kind and fills in its source place, counted from 1. Formats without %d ignore
// the extra argument, and an unknown kind gives empty words.
std::string StepWords(const TMergeProgressRecord &p) {
  for (const TStepWords &words : kStepWords) {
    if (words.Kind != p.Kind) continue;
    char text[96];
    std::snprintf(text, sizeof text, words.Words, p.Source + 1);
    return text;
  }
  return {};
}

}  // namespace

std::string DurationText(long long seconds) {
  // Negative seconds are clamped, so -5 shows as "0:00"; under an hour there is no hour field.
  seconds = std::max(0LL, seconds);
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

std::string MergeStatusText(const TMergeProgressRecord &p) {
  const std::string step = "第 " + std::to_string(p.Step) + "/" + std::to_string(p.Steps) + " 步";
  const std::string elapsed =
      "　已用时间 " + DurationText(static_cast<long long>(p.ElapsedSeconds));
  // While paused, the step counter shows but neither the step words nor the time left.
  if (p.Paused) return "已暂停（" + step + "）" + elapsed;
  const std::string text = step + "：" + StepWords(p) + elapsed;
  if (p.LeftSeconds < 0) return text + "　剩余时间计算中";
  // The time left is rounded while the elapsed time is truncated: 29.6 seconds left shows as
  // "0:30".
  return text + "　剩余约 " + DurationText(std::llround(p.LeftSeconds));
}

}  // namespace velmora
