/*
 * Turns the preset table into the window's five boxes and into the command line's matching.
 * PresetBoxes picks each box's list and default entry from a preset row, DefaultQualityChoice
 * reads those defaults into a choice through kBoxFields, and ChoosePreset writes a preset into a
 * plan. MatchBoxEntry and MatchPreset turn a typed value into an index, trying exact text first
 * and looser forms after it.
 */
#include "merge/PresetChoice.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace velmora {

namespace {

std::optional<double> NumberOf(const std::string &text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only text that is wholly a number counts, so "25fps" is not a number here.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The number an entry starts with ("528 kbps(中等质量)" 528, "25.00" 25).
std::optional<double> LeadingNumber(const std::string &entry) {
  double value = 0;
  const auto result = std::from_chars(entry.data(), entry.data() + entry.size(), value);
  // Text after the number is allowed, but the entry must begin with the number itself, with no
  // leading space.
  if (result.ec != std::errc() || result.ptr == entry.data()) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The only entry that holds `part`, or -1.
int UniqueEntryHolding(const std::vector<std::string> &entries, const std::string &part) {
  int found = -1;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    // An empty part is found in every entry, so it names an entry only in a one-entry list.
    if (entries[i].find(part) == std::string::npos) continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

int IndexOf(const std::vector<std::string> &entries, const std::string &value) {
  const auto it = std::find(entries.begin(), entries.end(), value);
  return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

}  // namespace

const TBoxField kBoxFields[5] = {
    {"video-quality", &TPresetBoxes::VideoQuality, &TQualityChoice::VideoQuality},
    {"audio-quality", &TPresetBoxes::AudioQuality, &TQualityChoice::AudioQuality},
    {"frame-rate", &TPresetBoxes::FrameRate, &TQualityChoice::FrameRate},
    {"aspect", &TPresetBoxes::Aspect, &TQualityChoice::Aspect},
    {"size", &TPresetBoxes::FrameSize, &TQualityChoice::FrameSize},
};

TPresetBoxes PresetBoxes(int preset, const std::string &tvNorm) {
  const TOutputPreset &row = PresetAt(preset);
  // A non-empty Target marks a disc preset; only then does an "NTSC" norm pick the row's NTSC
  // frame-size entry.
  const bool ntsc = *row.Target && tvNorm == "NTSC";
  TPresetBoxes boxes;
  boxes.VideoQuality = {row.VideoBitRate.List, row.VideoBitRate.Entry};
  boxes.FrameSize = {row.FrameSize.List, ntsc ? row.FrameSizeNtscEntry : row.FrameSize.Entry};
  boxes.FrameRate = {row.FrameRate.List, row.FrameRate.Entry};
  boxes.AudioQuality = {&kAudioQuality, kAudioQualityDefaultEntry};
  // Audio-only presets get the one-entry kNone list for aspect, and every aspect box starts on its
  // first entry.
  boxes.Aspect = {row.AudioOnly ? &kNone : &kAspect, 0};
  return boxes;
}

TQualityChoice DefaultQualityChoice(int preset, const std::string &tvNorm) {
  const TPresetBoxes boxes = PresetBoxes(preset, tvNorm);
  TQualityChoice choice;
  for (const TBoxField &field : kBoxFields) {
    const TBoxFill &fill = boxes.*field.Box;
    // Each field's member pointers pick both the box read and the choice string written, so all
    // five choices are filled in one loop.
    choice.*field.Choice = fill.Items->at(fill.Default);
  }
  return choice;
}

void ChoosePreset(TMergePlan &plan, int preset) {
  plan.Preset = preset;
  // AudioOnly is cleared first because the preset rules only ever set it to true; without this, an
  // earlier audio-only preset would leave it on. Quality is read after ApplyPresetSettings, so a
  // disc preset's defaulted "PAL" norm already picks its frame size.
  plan.Settings.AudioOnly = false;
  ApplyPresetSettings(preset, plan.Settings);
  plan.Quality = DefaultQualityChoice(preset, plan.Settings.TvNorm);
}

int MatchBoxEntry(const std::vector<std::string> &entries, const std::string &value) {
  // Worked cases: "720x576" misses exactly and then matches "720*576" after the swap. "25" matches
  // kFR1's "25.00" by its leading number (index 8). "3" in the audio quality list, whose entries
  // start with no number, takes place 3 (index 2). "4" in kFR2 finds no equal leading number and,
  // since those entries are numbered, returns -1.
  if (const int exact = IndexOf(entries, value); exact >= 0) return exact;
  std::string size = value;
  std::replace(size.begin(), size.end(), 'x', '*');
  std::replace(size.begin(), size.end(), 'X', '*');
  if (const int asSize = IndexOf(entries, size); asSize >= 0) return asSize;
  if (const std::optional<double> number = NumberOf(value)) {
    bool numbered = false;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
      const std::optional<double> leading = LeadingNumber(entries[i]);
      numbered = numbered || leading.has_value();
      if (leading && *leading == *number) return i;
    }
    const int place = static_cast<int>(*number);
    // The check place == *number turns fractions such as 2.5 away from the place rule.
    if (!numbered && place == *number && place >= 1 && place <= static_cast<int>(entries.size()))
      return place - 1;
    // A number never falls through to the text search, so "16" does not pick the entry holding
    // "16:9".
    return -1;
  }
  return UniqueEntryHolding(entries, value);
}

int MatchPreset(const std::vector<std::string> &names, const std::string &value) {
  // Numbers are 0-based indexes here, unlike the 1-based places in MatchBoxEntry, and a number
  // never falls back to the name search.
  if (const std::optional<double> number = NumberOf(value)) {
    const int index = static_cast<int>(*number);
    return index == *number && index >= 0 && index < static_cast<int>(names.size()) ? index : -1;
  }
  // The exact name is compared in its own letter case before the lowered substring search.
  if (const int exact = IndexOf(names, value); exact >= 0) return exact;
  std::vector<std::string> lower;
  for (const std::string &name : names) lower.push_back(Lower(name));
  return UniqueEntryHolding(lower, Lower(value));
}

}  // namespace velmora
