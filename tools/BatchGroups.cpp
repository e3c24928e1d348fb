/*
 * Turns a folder's recording files into groups to merge, either by what their names say or by gaps
 * in time. ChapterNameOf reads a name as an action camera's name, or else as a stem ending in
 * digits, giving a series key and chapter number. GroupByName collects files per series, orders
 * them by chapter and splits where a running number skips; files with no such name stand alone.
 * GroupByTime sorts by start and opens a group where the gap after the latest end so far exceeds
 * the limit. Both return indices into the input.
 */
#include "tools/BatchGroups.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>

#include "merge/FileNames.h"
#include "merge/SourceOrder.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// False when the range runs past the end; a count of 0 is true.
bool Digits(const std::string &text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string Lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// An action camera's chapter: its letters and digits as the camera writes
// them ("GH010123", "GOPR0123", "GP010123").
std::optional<TChapterName> CameraChapter(const std::string &stem, const std::string &extension) {
  // Upper-cased so "gh010123" matches as well.
  const std::string upper = AsciiUpper(stem);
  // GOPR0123 gets chapter 0 in the same series GP010123 gives with chapter 1, so the first chapter
  // sorts ahead of the next.
  if (upper.size() == 8 && upper.rfind("GOPR", 0) == 0 && Digits(upper, 4, 4))
    return TChapterName{"GP" + upper.substr(4) + extension, 0, false};
  // For GH020123 the digits at 2 and 3 give chapter 2 and those from 4 on give the clip, making
  // the series "GH0123" plus the lower-case extension.
  const bool chaptered =
      upper.size() == 8 && Digits(upper, 2, 6) &&
      (upper.rfind("GH", 0) == 0 || upper.rfind("GX", 0) == 0 || upper.rfind("GP", 0) == 0);
  if (!chaptered) return std::nullopt;
  return TChapterName{upper.substr(0, 2) + upper.substr(4) + extension,
                      std::stoll(upper.substr(2, 2)), false};
}

// Equal starts fall back to natural name order, keeping the order strict and the result the same
// on every run.
bool StartsBefore(const std::vector<TRecordingFile> &files, std::size_t a, std::size_t b) {
  if (files[a].StartMs != files[b].StartMs) return files[a].StartMs < files[b].StartMs;
  return NaturalNameLess(files[a].Path, files[b].Path);
}

void SortGroups(const std::vector<TRecordingFile> &files, TFileGroups &groups) {
  std::sort(groups.begin(), groups.end(), [&](const auto &a, const auto &b) {
    return StartsBefore(files, a.front(), b.front());
  });
}

}  // namespace

std::optional<TChapterName> ChapterNameOf(const std::string &fileName) {
  const std::string name = fs::path(fileName).filename().string();
  const std::string extension = Lower(FileExtension(name));
  const std::string stem = WithExtension(name, "");
  if (std::optional<TChapterName> camera = CameraChapter(stem, extension)) return camera;
  // Counts the trailing digits: "DSC0002" keeps "dsc" as the stem and 2 as the chapter.
  std::size_t digits = stem.size();
  while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
  const std::size_t length = stem.size() - digits;
  // More than 18 digits could overflow stoll. The "#" below keeps these keys apart from camera
  // keys, which start with letters.
  if (length == 0 || length > 18) return std::nullopt;
  return TChapterName{"#" + Lower(stem.substr(0, digits)) + extension,
                      std::stoll(stem.substr(digits)), true};
}

TFileGroups GroupByName(const std::vector<TRecordingFile> &files) {
  TFileGroups groups;
  // An ordered map only fixes the order series are handled in; SortGroups reorders the groups at
  // the end anyway.
  std::map<std::string, std::vector<std::pair<TChapterName, std::size_t>>> series;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (std::optional<TChapterName> chapter = ChapterNameOf(files[i].Path))
      series[chapter->Series].emplace_back(*chapter, i);
    else
      groups.push_back({i});
  }
  for (auto &[key, chapters] : series) {
    // Equal chapter numbers stay in natural name order.
    std::stable_sort(chapters.begin(), chapters.end(), [&](const auto &a, const auto &b) {
      if (a.first.Chapter != b.first.Chapter) return a.first.Chapter < b.first.Chapter;
      return NaturalNameLess(files[a.second].Path, files[b.second].Path);
    });
    for (std::size_t k = 0; k < chapters.size(); ++k) {
      // Camera chapters always continue their group; running numbers only when one higher.
      // DSC0001, DSC0002, DSC0004 give [1, 2] and [4], and a repeated number also starts a new
      // group.
      const bool runsOn = k > 0 && (!chapters[k].first.Running ||
                                    chapters[k].first.Chapter == chapters[k - 1].first.Chapter + 1);
      if (!runsOn) groups.emplace_back();
      groups.back().push_back(chapters[k].second);
    }
  }
  SortGroups(files, groups);
  return groups;
}

TFileGroups GroupByTime(const std::vector<TRecordingFile> &files, std::int64_t gapMs) {
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return StartsBefore(files, a, b); });
  TFileGroups groups;
  std::int64_t end = 0;  // the latest end of a recording of the group so far
  for (const std::size_t i : order) {
    const TRecordingFile &file = files[i];
    // The gap is measured from the latest end so far: with 30 minutes, a recording over 0–60 min
    // keeps a clip starting at 85 min in its group despite a shorter one inside it.
    if (groups.empty() || file.StartMs - end > gapMs) {
      groups.emplace_back();
      end = file.StartMs;
    }
    groups.back().push_back(i);
    // A negative duration counts as 0, so it never pulls the end back.
    end = std::max(end, file.StartMs + std::max<std::int64_t>(file.DurationMs, 0));
  }
  return groups;
}

}  // namespace velmora
