/*
 * Chooses a generated input for a source that lacks a stream the merge needs. It gives silence
 * when the source has no sound but another source has, otherwise black pictures when it has no
 * video but another has. Either one lasts the source's duration plus a margin, with its channels,
 * rate and size taken from the record or from defaults.
 */
#include "merge/StreamFiller.h"

#include <algorithm>
#include <cstdio>

#include "merge/EncodeSettings.h"

namespace velmora {

namespace {

// A little longer than the source: the intermediate's exact duration cuts it.
constexpr double kFillerMargin = 1.0;
constexpr int kDefaultChannels = 2;
constexpr int kDefaultSampleRate = 48000;
constexpr const char *kDefaultFrameRate = "25";

// Duration plus the margin in seconds: a 4.2 s source gives "5.200000".
std::string Seconds(const TMergeSource &source) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f",
                static_cast<double>(source.Media.DurationUs) / 1e6 + kFillerMargin);
  return text;
}

bool Any(const TMergePlan &plan, bool TSourceMedia::*has) {
  return std::any_of(plan.Sources.begin(), plan.Sources.end(),
                     [&](const TMergeSource &s) { return s.Media.*has; });
}

std::string Silence(const TMergeSource &source, const TOutputOptions &record) {
  const int channels = record.AudioChannels > 0 ? record.AudioChannels : kDefaultChannels;
  const int rate = record.AudioSampleRate > 0 ? record.AudioSampleRate : kDefaultSampleRate;
  std::string expression = "0";
  // One zero per channel, joined by "|": two channels give "0|0".
  for (int c = 1; c < channels; ++c) expression += "|0";
  return "aevalsrc=" + expression + ":s=" + std::to_string(rate) + ":d=" + Seconds(source);
}

// Black pictures of the record's frame, or of the first picture of the
// merge when the record keeps sizes as they are.
std::string BlackPictures(const TMergePlan &plan, const TMergeSource &source,
                          const TOutputOptions &record) {
  int width = 0, height = 0;
  // Without a readable frame size, the first source with video sets the size. This is only reached
  // when some source has video, so the search finds one.
  if (!ReadFrameSize(record.FrameSize, width, height)) {
    const auto first = std::find_if(plan.Sources.begin(), plan.Sources.end(),
                                    [](const TMergeSource &s) { return s.Media.HasVideo; });
    width = first->Media.Width;
    height = first->Media.Height;
  }
  // Sizes the video encoders take: even.
  width += width & 1;
  height += height & 1;
  const std::string rate = record.FrameRate.empty() ? kDefaultFrameRate : record.FrameRate;
  return "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" + rate +
         ":d=" + Seconds(source);
}

}  // namespace

std::string FillerInput(const TMergePlan &plan, const TMergeSource &source,
                        const TOutputOptions &record) {
  // A source of unknown duration gets no filler, since the generator would have no length.
  if (source.Media.DurationUs <= 0) return {};
  // Missing sound is checked before missing video, so a source lacking both gets only silence.
  if (!source.Media.HasAudio && !record.DisableAudio && Any(plan, &TSourceMedia::HasAudio))
    return Silence(source, record);
  if (!source.Media.HasVideo && !record.DisableVideo && Any(plan, &TSourceMedia::HasVideo))
    return BlackPictures(plan, source, record);
  return {};
}

}  // namespace velmora
