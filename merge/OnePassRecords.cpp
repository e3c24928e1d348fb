/*
 * Builds the option records for a one-pass merge. OnePassFinalRecord starts from
 * FinalRecord(plan), turns on joining and audio sync and turns off subtitles. It fills any unset
 * frame size, rate, aspect, sample rate and channel count from the first source with video or
 * audio, then appends newline-separated extra option lines. OnePassInputRecord reads that final
 * record's frame size and aspect to place each source's picture, so the final record must be built
 * first.
 */
#include "merge/OnePassRecords.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "merge/EncodeSettings.h"
#include "merge/PictureFit.h"
#include "merge/SourceChapters.h"

namespace velmora {

namespace {

// Returns the media of the first source, in plan order, whose flag named by `member` is set, or
// null when no source has it.
const TSourceMedia *FirstWith(const TMergePlan &plan, bool TSourceMedia::*member) {
  for (const TMergeSource &source : plan.Sources)
    if (source.Media.*member) return &source.Media;
  return nullptr;
}

void AddLine(std::string &lines, const std::string &line) {
  // The separator goes only between lines, so the first line gets no leading newline.
  if (!lines.empty()) lines += "\n";
  lines += line;
}

}  // namespace

TOutputOptions OnePassFinalRecord(const TMergePlan &plan) {
  TOutputOptions record = FinalRecord(plan);
  record.JoinInputs = true;
  record.AudioSync = 1;
  // As through the intermediates, which hold no subtitles, the output has none.
  record.DisableSubtitle = true;
  if (const TSourceMedia *video = FirstWith(plan, &TSourceMedia::HasVideo)) {
    if (record.FrameSize.empty() && video->Width > 0 && video->Height > 0)
      record.FrameSize = std::to_string(video->Width) + "*" + std::to_string(video->Height);
    if (record.FrameRate.empty() && video->FrameRateNum > 0 && video->FrameRateDen > 0)
      record.FrameRate =
          std::to_string(video->FrameRateNum) + "/" + std::to_string(video->FrameRateDen);
    if (record.AspectRatio.empty() && video->Width > 0 && video->Height > 0) {
      // Display aspect is sample aspect times width over height. For example, 720x576 with a 16:15
      // sample aspect gives 1.066667*720/576 = 1.333333. A missing or zero sample aspect counts as
      // square pixels.
      const double sar = video->SampleAspectNum > 0 && video->SampleAspectDen > 0
                             ? static_cast<double>(video->SampleAspectNum) / video->SampleAspectDen
                             : 1.0;
      char text[32];
      std::snprintf(text, sizeof text, "%.6f", sar * video->Width / video->Height);
      record.AspectRatio = text;
    }
  }
  if (const TSourceMedia *sound = FirstWith(plan, &TSourceMedia::HasAudio)) {
    if (record.AudioSampleRate <= 0 && sound->SampleRate > 0)
      record.AudioSampleRate = sound->SampleRate;
    if (record.AudioChannels <= 0 && sound->Channels > 0)
      record.AudioChannels = std::min(sound->Channels, 2);
  }
  AddLine(record.ExtraOptions, "fail_undecodable");
  // One chapter per source in plan order, with its file name and duration, and only when the final
  // extension's container holds chapters.
  if (plan.Chapters && HoldsChapters(FinalExtension(plan.Preset))) {
    std::vector<TChapterSource> chapters;
    for (const TMergeSource &source : plan.Sources)
      chapters.push_back({source.Input.FileName, source.Media.DurationUs});
    AddLine(record.ExtraOptions, ChapterOptionLines(chapters));
  }
  // The recording-time line is added only when there is one.
  if (const std::string recorded = RecordingTimeOptionLine(plan); !recorded.empty())
    AddLine(record.ExtraOptions, recorded);
  return record;
}

TInputOptions OnePassInputRecord(const TMergePlan &plan, const TMergeSource &source,
                                 const TOutputOptions &final) {
  TInputOptions input = source.Input;
  const TSourceMedia &media = source.Media;
  // A duration that is unknown or zero leaves the input's own join length as it was.
  if (media.DurationUs > 0) input.JoinDurationUs = media.DurationUs;
  int width = 0, height = 0;
  // Without keep-aspect, without video, or with an unreadable frame size, only the duration
  // changes.
  if (!plan.KeepAspect || !media.HasVideo || !ReadFrameSize(final.FrameSize, width, height))
    return input;
  const TPictureFit fit =
      FitPicture(media.Width, media.Height, media.SampleAspectNum, media.SampleAspectDen, width,
                 height, ReadAspect(final.AspectRatio));
  // Bands are copied only when the fit pads. Otherwise the pad fields stay as the source's input
  // record had them.
  if (fit.Padded()) {
    input.JoinPadTop = fit.PadTop;
    input.JoinPadBottom = fit.PadBottom;
    input.JoinPadLeft = fit.PadLeft;
    input.JoinPadRight = fit.PadRight;
  }
  return input;
}

}  // namespace velmora
