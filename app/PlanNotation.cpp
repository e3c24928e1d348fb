/*
 * Turns a source's technical facts into short words. The container comes from the file's extension
 * or the demuxer's name list, codecs come from a table, the display aspect is reduced by the
 * greatest common divisor, and numbers, byte sizes and durations are formatted without needless
 * digits.
 */
#include "app/PlanNotation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "merge/FileNames.h"

namespace velmora {

namespace {

struct TWord {
  const char *Name;
  const char *Word;
};

// Demuxers whose usual name is not the first of their names.
constexpr TWord kContainerWords[] = {
    {"matroska", "MKV"}, {"mpeg", "MPEG-PS"}, {"mpegts", "MPEG-TS"}, {"mov", "MOV"},
};

constexpr TWord kCodecWords[] = {
    {"h264", "H.264"},      {"hevc", "H.265"},       {"mpeg4", "MPEG-4"},
    {"mpeg1video", "MPEG-1"}, {"mpeg2video", "MPEG-2"}, {"msmpeg4v3", "MS MPEG-4 V3"},
    {"h263", "H.263"},      {"mjpeg", "MJPEG"},      {"prores", "ProRes"},
    {"vp8", "VP8"},         {"vp9", "VP9"},          {"av1", "AV1"},
    {"aac", "AAC"},         {"mp3", "MP3"},          {"mp2", "MP2"},
    {"ac3", "AC-3"},        {"eac3", "E-AC-3"},      {"vorbis", "Vorbis"},
    {"opus", "Opus"},       {"flac", "FLAC"},        {"amr_nb", "AMR"},
    {"wmav2", "WMA"},       {"wmv2", "WMV8"},
};

// Ratios whose numbers are at most this are written as they are.
constexpr long kSmallRatio = 32;

// The names of a demuxer's comma-separated list.
bool HasName(const std::string &names, const std::string &name) {
  // Walks the comma-separated list one name at a time, as whole names rather than substrings.
  // After the last name, `end` is the list's size, so `start` passes it and the loop stops. On an
  // empty list, only an empty `name` could match, and the caller never passes one.
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t end = std::min(names.find(',', start), names.size());
    if (names.compare(start, end - start, name) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string ContainerWord(const std::string &path, const std::string &demuxer) {
  std::string extension = FileExtension(path);
  if (!extension.empty()) extension.erase(0, 1);
  std::string lower = extension;
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The extension is compared lower-case, but returned in its own letters upper-cased.
  if (!lower.empty() && HasName(demuxer, lower)) return AsciiUpper(extension);
  // Without a matching extension, the first name of the list is used: "matroska,webm" gives
  // "matroska", which the table turns into "MKV".
  const std::string first = demuxer.substr(0, demuxer.find(','));
  for (const TWord &word : kContainerWords)
    if (first == word.Name) return word.Word;
  return AsciiUpper(first);
}

std::string CodecWord(const std::string &codec) {
  for (const TWord &word : kCodecWords)
    if (codec == word.Name) return word.Word;
  // Every raw PCM variant ("pcm_s16le", "pcm_f32be", …) shares one word.
  if (codec.rfind("pcm_", 0) == 0) return "PCM";
  return AsciiUpper(codec);
}

std::string AspectWord(const TSourceMedia &media) {
  if (media.Width <= 0 || media.Height <= 0) return {};
  // A sample aspect that is unset or not positive counts as square pixels.
  const bool square = media.SampleAspectNum <= 0 || media.SampleAspectDen <= 0;
  long width = static_cast<long>(media.Width) * (square ? 1 : media.SampleAspectNum);
  long height = static_cast<long>(media.Height) * (square ? 1 : media.SampleAspectDen);
  // Both sides are positive here, so the divisor is at least 1. Example: 720×576 with a 16:15
  // sample aspect gives 11520:8640, which reduces to 4:3.
  const long divisor = std::gcd(width, height);
  width /= divisor;
  height /= divisor;
  if (width <= kSmallRatio && height <= kSmallRatio)
    return std::to_string(width) + ":" + std::to_string(height);
  // Ratios whose terms exceed 32 after reduction are shown against one: 1920×800 reduces to 12:5
  // and stays as it is, while 1000:561 gives "1.78:1".
  return NumberWord(static_cast<double>(width) / height, 2) + ":1";
}

std::string NumberWord(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string word = text;
  // With zero decimals there is no dot, and stripping zeros would eat the digits of "100".
  if (word.find('.') == std::string::npos) return word;
  while (word.back() == '0') word.pop_back();
  if (word.back() == '.') word.pop_back();
  return word;
}

std::string SizeWord(std::int64_t bytes) {
  const double kilobytes = static_cast<double>(bytes) / 1024.0;
  // Below 1024 KB the size is rounded to whole kilobytes, and never less than 1: 300 bytes gives
  // "1 KB". Above that, one decimal of megabytes: 12900000 bytes gives "12.3 MB".
  if (kilobytes < 1024) return NumberWord(std::max(1.0, std::round(kilobytes)), 0) + " KB";
  return NumberWord(kilobytes / 1024.0, 1) + " MB";
}

std::string ClockWord(double seconds) {
  // Rounded to whole seconds with a minimum of one. 3909 seconds gives "1:05:09" and 42 gives
  // "0:42".
  const long whole = std::max(1L, std::lround(seconds));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace velmora
