/*
 * Builds the engine's chapter option lines for a joined output. Each chapter starts where the
 * previous one ended, found by adding up the sources' durations, and takes its file name stem as
 * its title. HoldsChapters tells whether the output's extension takes chapters at all.
 */
#include "merge/SourceChapters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "merge/FileNames.h"

namespace velmora {

namespace {

// The containers whose muxers write chapters.
constexpr const char *kChapterExtensions[] = {".MKV", ".MP4", ".MOV"};

// Whole seconds, then six-digit microseconds: 90500000 gives "90.500000".
std::string Seconds(std::int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(us / 1000000),
                static_cast<long long>(us % 1000000));
  return text;
}

}  // namespace

bool HoldsChapters(const std::string &extension) {
  const std::string upper = AsciiUpper(extension);
  return std::any_of(std::begin(kChapterExtensions), std::end(kChapterExtensions),
                     [&](const char *known) { return upper == known; });
}

std::string ChapterTitle(const std::string &path) {
  std::string title = std::filesystem::path(path).stem().string();
  // One option per line: a line break in a name would end the option.
  std::replace(title.begin(), title.end(), '\n', ' ');
  std::replace(title.begin(), title.end(), '\r', ' ');
  return title;
}

std::string ChapterOptionLines(const std::vector<TChapterSource> &sources) {
  std::string lines;
  std::int64_t start = 0;
  for (const TChapterSource &source : sources) {
    // A negative duration counts as zero, so a chapter never ends before it starts; durations of
    // 10 s and 5 s give 0–10 and 10–15.
    const std::int64_t end = start + std::max<std::int64_t>(source.DurationUs, 0);
    lines += "chapter=" + Seconds(start) + "|" + Seconds(end) + "|" + ChapterTitle(source.Path) + "\n";
    start = end;
  }
  return lines;
}

}  // namespace velmora
