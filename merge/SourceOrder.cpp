#include "merge/SourceOrder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "libav/FFmpegException.h"
#include "media/AVProbe.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// One character of a name: its code point (ASCII letters lower-cased);
// a byte that starts no valid UTF-8 sequence stands for itself.
char32_t NextCodePoint(const std::string &text, std::size_t &at) {
  const unsigned char first = static_cast<unsigned char>(text[at]);
  const int length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xe ? 3
                                      : (first >> 3) == 0x1e ? 4 : 0;
  if (length <= 1 || at + length > text.size()) {
    ++at;
    return first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first;
  }
  char32_t point = first & (0x7f >> length);
  for (int k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xc0) != 0x80) {
      ++at;
      return first;
    }
    point = (point << 6) | (next & 0x3f);
  }
  at += length;
  return point;
}

// The value of a Chinese numeral digit (〇 零 一 … 九, 两), -1 for other characters.
int ChineseDigit(char32_t c) {
  switch (c) {
    case U'〇': case U'零': return 0;
    case U'一': return 1;
    case U'二': case U'两': return 2;
    case U'三': return 3;
    case U'四': return 4;
    case U'五': return 5;
    case U'六': return 6;
    case U'七': return 7;
    case U'八': return 8;
    case U'九': return 9;
    default: return -1;
  }
}

// The value of a Chinese numeral unit (十 百 千), 0 for other characters.
int ChineseUnit(char32_t c) {
  switch (c) {
    case U'十': return 10;
    case U'百': return 100;
    case U'千': return 1000;
    default: return 0;
  }
}

bool IsChineseNumeral(char32_t c) { return ChineseDigit(c) >= 0 || ChineseUnit(c) > 0; }

// A run of Chinese numerals as a number: with units as they are spoken
// ("二十三" 23, "一百零五" 105, "十一" 11, "百" 100), without them digit by
// digit as years are written ("二〇二四" 2024).
std::string ChineseNumberValue(const std::vector<char32_t> &run) {
  const bool spoken = std::any_of(run.begin(), run.end(), [](char32_t c) { return ChineseUnit(c) > 0; });
  std::string digits;
  if (!spoken) {
    for (char32_t c : run) digits += static_cast<char>('0' + ChineseDigit(c));
    return digits;
  }
  std::uint64_t value = 0, pending = 0;
  bool hasPending = false;
  for (char32_t c : run) {
    if (const int unit = ChineseUnit(c); unit > 0) {
      value += (hasPending ? pending : 1) * unit;
      pending = 0;
      hasPending = false;
    } else {
      pending = static_cast<std::uint64_t>(ChineseDigit(c));
      hasPending = true;
    }
  }
  return std::to_string(value + pending);
}

// A piece of a name: a number (its decimal digits without leading zeros) or
// one other character.
struct TNamePiece {
  bool Number = false;
  std::string Digits;
  char32_t Character = 0;
};

std::vector<TNamePiece> NamePieces(const std::string &name) {
  std::vector<TNamePiece> pieces;
  std::size_t at = 0;
  while (at < name.size()) {
    if (name[at] >= '0' && name[at] <= '9') {
      std::size_t end = at;
      while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
      std::size_t first = at;
      while (first + 1 < end && name[first] == '0') ++first;
      pieces.push_back({true, name.substr(first, end - first), 0});
      at = end;
      continue;
    }
    std::size_t next = at;
    const char32_t c = NextCodePoint(name, next);
    if (!IsChineseNumeral(c)) {
      pieces.push_back({false, {}, c});
      at = next;
      continue;
    }
    std::vector<char32_t> run;
    for (std::size_t end = at; end < name.size();) {
      std::size_t after = end;
      const char32_t numeral = NextCodePoint(name, after);
      if (!IsChineseNumeral(numeral)) break;
      run.push_back(numeral);
      end = at = after;
    }
    std::string digits = ChineseNumberValue(run);
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    pieces.push_back({true, digits.substr(first), 0});
  }
  return pieces;
}

// <0, 0 or >0 as `a` goes before, with or after `b`. Numbers (runs of
// digits, and runs of Chinese numerals) compare by value and sort where the
// digit 0 would among other characters; everything else by code point, ASCII
// letters without regard to case. Names equal that way compare by their bytes.
int NaturalCompare(const std::string &a, const std::string &b) {
  const std::vector<TNamePiece> pa = NamePieces(a), pb = NamePieces(b);
  for (std::size_t k = 0; k < pa.size() && k < pb.size(); ++k) {
    const TNamePiece &x = pa[k], &y = pb[k];
    if (x.Number && y.Number) {
      if (x.Digits.size() != y.Digits.size()) return x.Digits.size() < y.Digits.size() ? -1 : 1;
      if (const int c = x.Digits.compare(y.Digits); c != 0) return c;
      continue;
    }
    const char32_t cx = x.Number ? U'0' : x.Character, cy = y.Number ? U'0' : y.Character;
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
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
