#include "merge/SourceOrder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>

#include "libav/FFmpegException.h"
#include "media/AVProbe.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0 or >0 as `a` goes before, with or after `b`, comparing digit runs
// by value (leading zeros ignored) and everything else by lower-cased byte.
int NaturalCompare(const std::string &a, const std::string &b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t endA = i, endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      // A longer run without leading zeros is the larger number.
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      if (const int c = a.compare(i, endA - i, b, j, endB - j); c != 0) return c;
      i = endA;
      j = endB;
      continue;
    }
    const unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
    const unsigned char cb = static_cast<unsigned char>(Lower(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return a.compare(b);
}

std::int64_t ModificationTime(const std::string &path) {
  std::error_code error;
  const fs::file_time_type written = fs::last_write_time(fs::u8path(path), error);
  if (error) return -1;
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

std::int64_t CreationTag(const std::string &path) {
  try {
    TAVProbe probe;
    if (!probe.LoadFile(path)) return 0;
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    return info.Timestamp;
  } catch (const FFmpegException &) {
    // The codec libraries are not loaded: no tag can be read.
    return 0;
  }
}

}  // namespace

bool NaturalNameLess(const std::string &pathA, const std::string &pathB) {
  return NaturalCompare(fs::u8path(pathA).filename().string(),
                        fs::u8path(pathB).filename().string()) < 0;
}

std::int64_t RecordingTime(const std::string &path) {
  const std::int64_t tagged = CreationTag(path);
  return tagged > 0 ? tagged : ModificationTime(path);
}

std::vector<std::size_t> SourceOrder(const std::vector<std::string> &paths, TSourceSort sort,
                                     const std::function<std::int64_t(const std::string &)> &timeOf) {
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (sort == TSourceSort::Name) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return NaturalNameLess(paths[a], paths[b]);
    });
    return order;
  }
  std::vector<std::int64_t> times;
  times.reserve(paths.size());
  for (const std::string &path : paths) times.push_back(timeOf ? timeOf(path) : RecordingTime(path));
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  return order;
}

}  // namespace velmora
