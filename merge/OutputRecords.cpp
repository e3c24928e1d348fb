/*
 * Turns a merge's output settings, held as texts, into an engine output record using tables of
 * condition and copy pairs. CopyOutputSettings runs the full table and RefreshQualityFields only
 * the quality subset. Each entry writes its field only when its condition holds, so an unset
 * setting leaves the record's value alone. It also maps target and norm texts to codes and handles
 * the fields that disc targets fix themselves.
 */
#include "merge/OutputRecords.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "merge/OutputSettings.h"

namespace velmora {

namespace {

struct TTextCode {
  const char *Text;
  int Code;
};
// These codes are the same numbers that kDiscTargets lists.
constexpr TTextCode kTargetCodes[] = {{"vcd", 1}, {"svcd", 2}, {"dvd", 3}};
constexpr TTextCode kNormCodes[] = {{"PAL", 1}, {"NTSC", 2}};

// The code of a text; 0 for any other text.
template <std::size_t N>
int CodeOf(const TTextCode (&table)[N], const std::string &text) {
  for (const TTextCode &entry : table)
    if (text == entry.Text) return entry.Code;
  // Comparison is exact, so "DVD" or "pal" gives 0.
  return 0;
}

using S = TOutputSettings;
using O = TOutputOptions;

// One setting that a record takes over under its condition.
struct TSettingCopy {
  // Decides whether Copy runs for the given settings.
  bool (*Applies)(const S &);
  void (*Copy)(const S &, O &);
};

bool Always(const S &) { return true; }

// SettingNumber gives -1 for text that is not a whole number, so such a channel setting becomes
// -1.
const TSettingCopy kAudioChannels{
    [](const S &s) { return !s.AudioChannels.empty(); },
    [](const S &s, O &o) { o.AudioChannels = SettingNumber(s.AudioChannels); }};
// "AUTO" leaves the record's sample rate as it was.
const TSettingCopy kAudioSampleRate{
    [](const S &s) { return !s.AudioSampleRate.empty() && s.AudioSampleRate != "AUTO"; },
    [](const S &s, O &o) { o.AudioSampleRate = SettingNumber(s.AudioSampleRate); }};
const TSettingCopy kFrameSize{[](const S &s) { return !s.FrameSize.empty(); },
                              [](const S &s, O &o) { o.FrameSize = s.FrameSize; }};
const TSettingCopy kFrameRate{[](const S &s) { return !s.FrameRate.empty(); },
                              [](const S &s, O &o) { o.FrameRate = s.FrameRate; }};
const TSettingCopy kAspectRatio{[](const S &s) { return !s.AspectRatio.empty(); },
                                [](const S &s, O &o) { o.AspectRatio = s.AspectRatio; }};
// Only -1000 (none chosen) is skipped; the not-set value -1 is copied through.
const TSettingCopy kVideoBitrate{[](const S &s) { return s.VideoBitRate != -1000; },
                                 [](const S &s, O &o) { o.VideoBitrate = s.VideoBitRate; }};
// Both automatic markers, -1000 and -2000, leave the record's audio bit rate.
const TSettingCopy kAudioBitrate{
    [](const S &s) { return s.AudioBitRate != -1000 && s.AudioBitRate != -2000; },
    [](const S &s, O &o) { o.AudioBitrate = s.AudioBitRate; }};

// The quality subset reuses the same entries as kEveryField, so the two copy those fields
// identically.
const TSettingCopy kQualityFields[] = {kAudioChannels, kAudioSampleRate, kFrameSize,   kFrameRate,
                                       kAspectRatio,   kVideoBitrate,    kAudioBitrate};

// Entries run in this order. TargetNorm and DisableVideo are always written, and any norm text
// other than "PAL" or "NTSC" gives 0. Volume is skipped only at "256". Empty text passes that test
// and becomes -1.
const TSettingCopy kEveryField[] = {
    kAudioChannels,
    kAudioSampleRate,
    kFrameSize,
    kFrameRate,
    {[](const S &s) { return !s.TargetType.empty(); },
     [](const S &s, O &o) { o.Target = CodeOf(kTargetCodes, s.TargetType); }},
    {Always, [](const S &s, O &o) { o.TargetNorm = CodeOf(kNormCodes, s.TvNorm); }},
    {[](const S &s) { return s.AudioVolume != "256"; },
     [](const S &s, O &o) { o.AudioVolume = SettingNumber(s.AudioVolume); }},
    {Always, [](const S &s, O &o) { o.DisableVideo = s.AudioOnly; }},
    kAspectRatio,
    kVideoBitrate,
    kAudioBitrate,
    {[](const S &s) { return !s.OutputFormat.empty(); },
     [](const S &s, O &o) { o.FileFormat = s.OutputFormat; }},
    {[](const S &s) { return !s.VideoFilters.empty(); },
     [](const S &s, O &o) { o.VideoFilters = s.VideoFilters; }},
    {[](const S &s) { return !s.VideoTag.empty(); },
     [](const S &s, O &o) { o.VideoTag = s.VideoTag; }},
    {[](const S &s) { return !s.VideoCodec.empty(); },
     [](const S &s, O &o) { o.VideoCodec = s.VideoCodec; }},
    {[](const S &s) { return !s.AudioCodec.empty() && s.AudioCodec != "AUTO"; },
     [](const S &s, O &o) { o.AudioCodec = s.AudioCodec; }},
};

// Checks each entry's condition and runs its copy, in table order.
template <std::size_t N>
void CopyWhereSet(const TSettingCopy (&table)[N], const S &settings, O &record) {
  for (const TSettingCopy &copy : table)
    if (copy.Applies(settings)) copy.Copy(settings, record);
}

struct TDiscTarget {
  int Target;
  // When true, the VCD-style reset also clears the video bit rate.
  bool FixesVideoBitrate;
};
// Every disc target fixes its audio sample rate; the VCD also its video bit
// rate (minimum = maximum = 1 150 000 bit/s).
constexpr TDiscTarget kDiscTargets[] = {{1, true}, {2, false}, {3, false}};

}  // namespace

// The whole text must parse. "48000" gives 48000, while "48k", "", " 48", "+48" or a value
// overflowing int give -1.
int SettingNumber(const std::string &text) {
  int value = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : -1;
}

void CopyOutputSettings(const TOutputSettings &settings, TOutputOptions &record) {
  CopyWhereSet(kEveryField, settings, record);
}

void RefreshQualityFields(const TOutputSettings &settings, TOutputOptions &record) {
  CopyWhereSet(kQualityFields, settings, record);
}

bool IsDiscTarget(int target) {
  // True only for the targets listed in kDiscTargets.
  return std::any_of(std::begin(kDiscTargets), std::end(kDiscTargets),
                     [&](const TDiscTarget &disc) { return disc.Target == target; });
}

void KeepDiscTargetValues(TOutputOptions &record) {
  for (const TDiscTarget &disc : kDiscTargets) {
    if (record.Target != disc.Target) continue;
    // -1 is the record's not-set value, so the target's own values are not overridden.
    record.AudioSampleRate = -1;
    if (disc.FixesVideoBitrate) record.VideoBitrate = -1;
  }
}

}  // namespace velmora
