#include "merge/MergePlanReport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "merge/EncodeSettings.h"
#include "merge/OnePassRecords.h"
#include "merge/PictureFit.h"
#include "merge/StreamFiller.h"

namespace velmora {

namespace {

// Frame rates closer than this are the same rate ("29.97" and 30000/1001).
constexpr double kSameFrameRate = 0.01;

struct TFrame {
  int Width = 0, Height = 0;
  bool Known() const { return Width > 0 && Height > 0; }
};

// The frame an intermediate record is made in: its picture and the bands
// around it.
TFrame RecordFrame(const TOutputOptions &record) {
  TFrame frame;
  if (!ReadFrameSize(record.FrameSize, frame.Width, frame.Height)) return {};
  frame.Width += std::max(record.PadLeft, 0) + std::max(record.PadRight, 0);
  frame.Height += std::max(record.PadTop, 0) + std::max(record.PadBottom, 0);
  return frame;
}

const TMergeSource *FirstWithVideo(const TMergePlan &plan) {
  const auto first = std::find_if(plan.Sources.begin(), plan.Sources.end(),
                                  [](const TMergeSource &s) { return s.Media.HasVideo; });
  return first == plan.Sources.end() ? nullptr : &*first;
}

// The output's frame: the final encode's size, else the intermediates', else
// the size of the first picture, which the final encode is set up with and
// scales every later picture to.
TFrame OutputFrame(const TMergePlan &plan, const TOutputOptions &finalRecord,
                   const TOutputOptions &intermediate) {
  TFrame frame;
  if (ReadFrameSize(finalRecord.FrameSize, frame.Width, frame.Height)) return frame;
  if ((frame = RecordFrame(intermediate)).Known()) return frame;
  if (const TMergeSource *first = FirstWithVideo(plan))
    return {first->Media.Width, first->Media.Height};
  return {};
}

// The picture scaled into the frame: with bands where the intermediate got
// them, stretched where its shape differs and is not kept.
std::optional<TPictureScale> ScaleOf(const TMergePlan &plan, const TMergeSource &source,
                                     const TOutputOptions &record, const TFrame &output) {
  const TSourceMedia &media = source.Media;
  if (!output.Known()) return std::nullopt;
  TPictureScale scale{output.Width, output.Height};
  if (record.PadLeft > 0 || record.PadRight > 0) scale.Bands = TPictureBands::LeftAndRight;
  if (record.PadTop > 0 || record.PadBottom > 0) scale.Bands = TPictureBands::TopAndBottom;
  if (RecordFrame(record).Known()) {
    // Fitted as a merge keeping the shapes would fit it: bands there mean a
    // shape of its own, which is stretched.
    if (!plan.KeepAspect) {
      TOutputOptions fitted = record;
      FitIntermediatePicture(fitted, media, true);
      scale.Stretched = fitted.PadLeft > 0 || fitted.PadTop > 0;
    }
  } else if (const TMergeSource *first = FirstWithVideo(plan)) {
    // Each intermediate keeps its size; the final encode scales it to the first's.
    const TSourceMedia &shape = first->Media;
    const double firstAspect =
        static_cast<double>(shape.Width) * std::max(shape.SampleAspectNum, 1) /
        (static_cast<double>(shape.Height) * std::max(shape.SampleAspectDen, 1));
    scale.Stretched = FitPicture(media.Width, media.Height, media.SampleAspectNum,
                                 media.SampleAspectDen, output.Width, output.Height, firstAspect)
                          .Padded();
  }
  const bool sameSize = media.Width == output.Width && media.Height == output.Height;
  if (sameSize && scale.Bands == TPictureBands::None && !scale.Stretched) return std::nullopt;
  return scale;
}

std::optional<TSoundResample> ResampleOf(const TSourceMedia &media, const TOutputOptions &record,
                                         const TOutputOptions &finalRecord) {
  TSoundResample sound{media.SampleRate, 0, media.Channels, 0};
  // The intermediates' rate carries on where the output sets none.
  sound.ToRate =
      finalRecord.AudioSampleRate > 0 ? finalRecord.AudioSampleRate : record.AudioSampleRate;
  sound.ToChannels = finalRecord.AudioChannels > 0 ? finalRecord.AudioChannels
                     : record.AudioChannels > 0    ? record.AudioChannels
                                                   : media.Channels;
  if (sound.ToRate <= 0) sound.ToRate = media.SampleRate;
  if (sound.ToRate == sound.FromRate && sound.ToChannels == sound.FromChannels) return std::nullopt;
  return sound;
}

// A frame rate as the records write it: "25.00", or "30000/1001" where the
// first source's own rate is taken.
double RateOf(const std::string &text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::atof(text.c_str());
  const double den = std::atof(text.c_str() + slash + 1);
  return den > 0 ? std::atof(text.substr(0, slash).c_str()) / den : 0;
}

std::optional<TFrameRateChange> FrameRateOf(const TSourceMedia &media,
                                            const TOutputOptions &record) {
  const double from = FramesPerSecond(media);
  const double to = RateOf(record.FrameRate);
  if (from <= 0 || to <= 0 || std::fabs(from - to) < kSameFrameRate) return std::nullopt;
  return TFrameRateChange{from, to};
}

TSourceActions ReencodedActions(const TMergePlan &plan, const TMergeSource &source,
                                const TMergeAudioFormat &audio, const TOutputOptions &finalRecord) {
  TSourceActions actions;
  const TSourceMedia &media = source.Media;
  const TOutputOptions record = IntermediateRecord(plan, source, audio);
  const bool filled = !FillerInput(plan, source, record).empty();
  if (media.HasVideo && !finalRecord.DisableVideo) {
    actions.Turn = media.Turn;
    actions.Scale = ScaleOf(plan, source, record, OutputFrame(plan, finalRecord, record));
    actions.FrameRate = FrameRateOf(media, record);
    actions.ToStandardRange = media.Hdr;
  }
  actions.AddsBlack = !media.HasVideo && filled;
  actions.AddsSilence = !media.HasAudio && filled;
  if (media.HasAudio && !finalRecord.DisableAudio)
    actions.Resample = ResampleOf(media, record, finalRecord);
  return actions;
}

bool AnySource(const TMergePlan &plan, bool TSourceMedia::*has) {
  return std::any_of(plan.Sources.begin(), plan.Sources.end(),
                     [&](const TMergeSource &s) { return s.Media.*has; });
}

// A picture in one pass goes straight into the output's frame: with the
// bands its input record gives the join, or stretched when shapes are not
// kept.
std::optional<TPictureScale> OnePassScale(const TMergePlan &plan, const TSourceMedia &media,
                                          const TOutputOptions &final) {
  TPictureScale scale;
  if (!ReadFrameSize(final.FrameSize, scale.Width, scale.Height)) return std::nullopt;
  const TPictureFit fit =
      FitPicture(media.Width, media.Height, media.SampleAspectNum, media.SampleAspectDen,
                 scale.Width, scale.Height, ReadAspect(final.AspectRatio));
  if (!plan.KeepAspect)
    scale.Stretched = fit.Padded();
  else if (fit.PadLeft > 0 || fit.PadRight > 0)
    scale.Bands = TPictureBands::LeftAndRight;
  else if (fit.PadTop > 0 || fit.PadBottom > 0)
    scale.Bands = TPictureBands::TopAndBottom;
  const bool sameSize = media.Width == scale.Width && media.Height == scale.Height;
  if (sameSize && scale.Bands == TPictureBands::None && !scale.Stretched) return std::nullopt;
  return scale;
}

// What one pass does with a source: every format comes from the one-pass
// output record (which takes what the preset leaves open from the first
// source that has it), and a stream the source lacks is filled whenever the
// output has one.
TSourceActions OnePassActions(const TMergePlan &plan, const TMergeSource &source,
                              const TOutputOptions &final) {
  TSourceActions actions;
  const TSourceMedia &media = source.Media;
  const bool video = AnySource(plan, &TSourceMedia::HasVideo) && !final.DisableVideo;
  const bool audio = AnySource(plan, &TSourceMedia::HasAudio) && !final.DisableAudio;
  if (media.HasVideo && video) {
    actions.Turn = media.Turn;
    actions.Scale = OnePassScale(plan, media, final);
    actions.FrameRate = FrameRateOf(media, final);
    actions.ToStandardRange = media.Hdr;
  }
  actions.AddsBlack = !media.HasVideo && video;
  actions.AddsSilence = !media.HasAudio && audio;
  if (media.HasAudio && audio) actions.Resample = ResampleOf(media, final, final);
  return actions;
}

// The sources' duration together; 0 when one of them does not tell it.
std::int64_t TotalDuration(const TMergePlan &plan) {
  std::int64_t total = 0;
  for (const TMergeSource &source : plan.Sources) {
    if (source.Media.DurationUs <= 0) return 0;
    total += source.Media.DurationUs;
  }
  return total;
}

std::int64_t BytesOf(std::int64_t bitsPerSecond, std::int64_t durationUs) {
  return static_cast<std::int64_t>(static_cast<double>(bitsPerSecond) * durationUs / 8e6);
}

// The bit rate of sound the record leaves to its codec: raw samples at
// their size, FLAC at about half of that, and others at the rate the codec
// library gives an encoder that is told none.
int AssumedAudioBitRate(const TMergePlan &plan, const TOutputOptions &record) {
  constexpr int kLibraryDefaultRate = 128000;
  int rate = record.AudioSampleRate, channels = record.AudioChannels;
  for (const TMergeSource &source : plan.Sources)
    if (source.Media.HasAudio) {
      if (rate <= 0) rate = source.Media.SampleRate;
      if (channels <= 0) channels = source.Media.Channels;
      break;
    }
  if (rate <= 0) rate = 44100;
  if (channels <= 0) channels = 2;
  // A WAV file without a codec named holds the library's 16-bit samples.
  const std::string codec =
      record.AudioCodec.empty() && FinalExtension(plan.Preset) == ".wav" ? "pcm_s16le" : record.AudioCodec;
  int bits = 0;
  if (codec.rfind("pcm_", 0) == 0)
    bits = codec.find("8") != std::string::npos || codec.find("law") != std::string::npos ? 8
           : codec.find("24") != std::string::npos                                         ? 24
           : codec.find("32") != std::string::npos                                         ? 32
                                                                                           : 16;
  else if (codec == "flac")
    bits = 8;  // about half of 16-bit samples
  return bits > 0 ? rate * channels * bits : kLibraryDefaultRate;
}

// Pictures whose record sets no bit rate are coded at the rate the codec
// library gives an encoder that is told none; a VCD at its fixed rate.
int AssumedVideoBitRate(const TOutputOptions &record) {
  constexpr int kLibraryDefaultRate = 200000;
  constexpr int kVcdRate = 1150000;
  return record.Target == 1 ? kVcdRate : kLibraryDefaultRate;
}

// A copy keeps each source's bit rate; an encode writes the output's over
// the whole duration, with the rate its codec takes where the record sets
// none. Without the sources' durations the size is not known.
void Estimate(const TMergePlan &plan, const TOutputOptions &finalRecord, TMergePlanReport &report) {
  report.DurationUs = TotalDuration(plan);
  if (report.DurationUs <= 0) return;
  // Most of a smart join is copied; its encoded parts keep about the
  // copied parts' rate.
  if (report.Road.Road == TMergeRoad::StreamCopy ||
      (report.Road.Road == TMergeRoad::Smart && report.Road.Reason == TRoadReason::SmartJoin)) {
    std::int64_t bytes = 0;
    for (const TMergeSource &source : plan.Sources) {
      if (source.Media.BitRate <= 0) return;
      bytes += BytesOf(source.Media.BitRate, source.Media.DurationUs);
    }
    report.EstimatedBytes = bytes;
    return;
  }
  const bool video = AnySource(plan, &TSourceMedia::HasVideo) && !finalRecord.DisableVideo;
  const bool audio = AnySource(plan, &TSourceMedia::HasAudio) && !finalRecord.DisableAudio;
  report.VideoBitRate = !video                          ? 0
                        : finalRecord.VideoBitrate > 0 ? finalRecord.VideoBitrate
                                                       : AssumedVideoBitRate(finalRecord);
  report.AudioBitRate = !audio                          ? 0
                        : finalRecord.AudioBitrate > 0 ? finalRecord.AudioBitrate
                                                       : AssumedAudioBitRate(plan, finalRecord);
  report.EstimatedBytes = BytesOf(
      static_cast<std::int64_t>(report.VideoBitRate) + report.AudioBitRate, report.DurationUs);
}

}  // namespace

double FramesPerSecond(const TSourceMedia &media) {
  return media.FrameRateNum > 0 && media.FrameRateDen > 0
             ? static_cast<double>(media.FrameRateNum) / media.FrameRateDen
             : 0;
}

TPlanRoad ChooseRoad(TCopyRequest request, const std::string &mismatch, TMergeRoad reencoded) {
  if (request == TCopyRequest::None) return {true, reencoded, TRoadReason::Reencoded, {}};
  if (request == TCopyRequest::Smart) return {true, TMergeRoad::Smart, TRoadReason::SmartJoin, {}};
  if (mismatch.empty()) return {true, TMergeRoad::StreamCopy, TRoadReason::StreamsMatch, {}};
  return {request == TCopyRequest::OrReencode, reencoded, TRoadReason::StreamsDiffer, mismatch};
}

TMergePlanReport PlanReport(const TMergePlan &plan, const TPlanRoad &road,
                            const TSmartPlan *smart) {
  TMergePlanReport report;
  report.Road = road;
  const bool smartJoin = smart && road.Road == TMergeRoad::Smart && smart->Refusal.empty();
  if (smart && road.Road == TMergeRoad::Smart) {
    report.EstimatedSeconds = smart->EstimatedSeconds;
    if (!smartJoin) {
      report.Road.Reason = TRoadReason::SmartFallsBack;
      report.Road.Mismatch = smart->Refusal;
    }
  }
  const TMergeAudioFormat audio = MergeAudioFormat(plan);
  const TOutputOptions finalRecord = FinalRecord(plan);
  const TOutputOptions onePassRecord =
      road.Road == TMergeRoad::OnePass || (road.Road == TMergeRoad::Smart && !smartJoin)
          ? OnePassFinalRecord(plan)
          : TOutputOptions{};
  for (const TMergeSource &source : plan.Sources) {
    TSourcePlan line{source.Input.FileName, source.Error, source.Media, {}};
    if (line.Error.empty()) {
      if (road.Road == TMergeRoad::StreamCopy)
        line.Actions.Copied = true;
      else if (smartJoin)
        line.Actions.Smart = smart->Choice.Parts[report.Sources.size()];
      else if (road.Road == TMergeRoad::OnePass || road.Road == TMergeRoad::Smart)
        line.Actions = OnePassActions(plan, source, onePassRecord);
      else
        line.Actions = ReencodedActions(plan, source, audio, finalRecord);
    }
    report.Sources.push_back(line);
  }
  Estimate(plan, finalRecord, report);
  return report;
}

}  // namespace velmora
