#include "merge/EncodeSettings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "engine/PictureColours.h"
#include "libav/FFmpegHeaders.h"
#include "libav/FFmpegLoader.h"
#include "merge/OutputRecords.h"
#include "merge/PictureFit.h"
#include "merge/PresetTable.h"

namespace velmora {

namespace {

// ---- The quality boxes -------------------------------------------------------

// Box texts that mean "no value" for the frame size and frame rate boxes.
constexpr const char *kKeepSize = "保持原分辨率";
constexpr const char *kKeepRate = "保持原帧速率";
constexpr const char *kNoValue = "无";

struct TAspectText {
  const char *Text;
  const char *Aspect;
};
constexpr TAspectText kAspectTexts[] = {
    {"普通视频4:3模式", "4:3"}, {"宽屏视频16:9模式", "16:9"}, {"无", ""}};

// A text, or empty when it is one of the two texts that mean none.
std::string ValueOrEmpty(const std::string &text, const char *keep) {
  return text == keep || text == kNoValue ? std::string() : text;
}

std::string Trimmed(const std::string &text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "528 kbps(中等质量)" gives 528000; "无" none (-1000). A text without
// "kbps" is read as a whole number of kbit/s; a text that is not a number
// chooses none.
int VideoBitRateOf(const std::string &text) {
  if (text == kNoValue) return -1000;
  const int kbps = SettingNumber(Trimmed(text.substr(0, text.find("kbps"))));
  return kbps < 0 ? -1000 : kbps * 1000;
}

struct TAudioQuality {
  const char *Text;
  const char *Channels;
  const char *SampleRate;
  int BitRate;
};
constexpr TAudioQuality kAudioQualities[] = {
    {"音频质量低", "2", "32000", 96000},
    {"音频质量一般", "2", "44100", 128000},
    {"音频质量好", "2", "44100", 128000},
    {"音频质量超好", "2", "48000", 192000},
};

// The frame rates that an intermediate MPEG stream is made at 25 instead.
constexpr const char *kIntermediateRatesAt25[] = {"10.00", "13.00", "15.00", "18.00",
                                                  "23.97", "23.98", "29.97"};

void Complete(const TCompletion &c, TOutputSettings &settings) {
  if (!c.Text) {
    int &rate = settings.AudioBitRate;
    if (c.When == TWhen::Always || (c.When == TWhen::IfUnset && rate == -1) ||
        (c.When == TWhen::IfUnsetOrZero && (rate == -1 || rate == 0)))
      rate = c.BitRate;
    return;
  }
  std::string &field = settings.*c.Text;
  if (c.When == TWhen::Always || field.empty()) field = c.Value;
}

// ---- Intermediate codecs -----------------------------------------------------

// The codecs an MPEG program stream carries and reads back; an intermediate
// keeps a stored encoder only when it writes one of them.
constexpr AVCodecID kProgramStreamCodecs[] = {
    AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264,
    AV_CODEC_ID_MP2,        AV_CODEC_ID_MP3,        AV_CODEC_ID_AC3,
};

// No B-frames (an option line of the records' extra options text).
constexpr const char *kIntermediateExtraOptions = "bf=0";
constexpr const char *kIntermediateAudioCodec = "pcm_s16be";
constexpr const char *kStandardColours = "standard_colours";

bool ProgramStreamCarries(const std::string &encoderName) {
  if (encoderName.empty() || !ff.avcodec_find_encoder_by_name) return false;
  const AVCodec *encoder = ff.avcodec_find_encoder_by_name(encoderName.c_str());
  return encoder && std::find(std::begin(kProgramStreamCodecs), std::end(kProgramStreamCodecs),
                              encoder->id) != std::end(kProgramStreamCodecs);
}

// Intermediates that keep their sources' own sizes are scaled to the first
// one's in the final encode, which reads them all as that one's size says:
// each takes the matrix of that size (the option wins over the standard of
// its own size).
void KeepFirstSourcesMatrix(const TMergePlan &plan, TOutputOptions &record) {
  if (!record.FrameSize.empty()) return;
  const auto first = std::find_if(plan.Sources.begin(), plan.Sources.end(),
                                  [](const TMergeSource &s) { return s.Media.HasVideo; });
  if (first == plan.Sources.end()) return;
  const bool hd = IsHighDefinition(first->Media.Width, first->Media.Height);
  record.ExtraOptions += hd ? "\ncolorspace=bt709" : "\ncolorspace=smpte170m";
}

// Rates an MPEG program stream carries as uncompressed sound.
constexpr int kLinearPcmRates[] = {32000, 44100, 48000};
constexpr int kLinearPcmDefaultRate = 48000;

}  // namespace

double ReadAspect(const std::string &text) {
  double num = 0, den = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%lf:%lf%c", &num, &den, &rest) == 2)
    return num > 0 && den > 0 ? num / den : 0;
  if (std::sscanf(text.c_str(), "%lf%c", &num, &rest) == 1) return num > 0 ? num : 0;
  return 0;
}

bool ReadFrameSize(const std::string &text, int &width, int &height) {
  char separator = 0;
  char rest = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) == 3 &&
         (separator == '*' || separator == 'x' || separator == 'X') && width > 0 && height > 0;
}

void ReadQualityChoice(const TQualityChoice &choice, TOutputSettings &settings) {
  settings.FrameSize = ValueOrEmpty(choice.FrameSize, kKeepSize);
  settings.FrameRate = ValueOrEmpty(choice.FrameRate, kKeepRate);
  for (const TAspectText &aspect : kAspectTexts)
    if (choice.Aspect == aspect.Text) settings.AspectRatio = aspect.Aspect;
  settings.VideoBitRate = VideoBitRateOf(choice.VideoQuality);
}

void ApplyAudioQuality(const std::string &audioQuality, TOutputSettings &settings) {
  for (const TAudioQuality &quality : kAudioQualities) {
    if (audioQuality != quality.Text) continue;
    settings.AudioChannels = quality.Channels;
    settings.AudioSampleRate = quality.SampleRate;
    settings.AudioBitRate = quality.BitRate;
  }
}

TOutputSettings IntermediateSettings(const TMergePlan &plan) {
  TOutputSettings s = plan.Settings;
  ReadQualityChoice(plan.Quality, s);
  for (const char *rate : kIntermediateRatesAt25)
    if (s.FrameRate == rate) s.FrameRate = "25.00";
  for (std::string *field :
       {&s.VideoCodec, &s.AudioCodec, &s.AudioVolume, &s.VideoTag, &s.TargetType, &s.VideoFilters})
    field->clear();
  const TPresetEncodes &encodes = PresetAt(plan.Preset).Encodes;
  if (encodes.AudioQualityBox) ApplyAudioQuality(plan.Quality.AudioQuality, s);
  if (const TIntermediateValues *values = encodes.Intermediate) {
    if (values->FrameSize) s.FrameSize = values->FrameSize;
    if (values->FrameRate) s.FrameRate = values->FrameRate;
    if (values->VideoBitRate) s.VideoBitRate = values->VideoBitRate;
    if (values->AudioChannels) s.AudioChannels = values->AudioChannels;
    if (values->AudioSampleRate) s.AudioSampleRate = values->AudioSampleRate;
    if (values->AudioBitRate) s.AudioBitRate = values->AudioBitRate;
  }
  return s;
}

TOutputSettings FinalSettingsBeforeCompletions(const TMergePlan &plan) {
  TOutputSettings s = plan.Settings;
  ReadQualityChoice(plan.Quality, s);
  const TPresetEncodes &encodes = PresetAt(plan.Preset).Encodes;
  if (encodes.AudioQualityBox && !encodes.FinalAudioFromWindow)
    ApplyAudioQuality(plan.Quality.AudioQuality, s);
  return s;
}

void CompleteFinalSettings(int preset, TOutputSettings &settings) {
  for (const TCompletion &completion : *PresetAt(preset).Encodes.Completions)
    Complete(completion, settings);
}

TOutputSettings FinalSettings(const TMergePlan &plan) {
  TOutputSettings s = FinalSettingsBeforeCompletions(plan);
  CompleteFinalSettings(plan.Preset, s);
  return s;
}

std::string FinalExtension(int preset) { return PresetAt(preset).Encodes.Extension; }

TOutputOptions FinalRecordOf(const TOutputSettings &settings) {
  TOutputOptions record;
  InitOutputOptions(record);
  CopyOutputSettings(settings, record);
  KeepDiscTargetValues(record);
  return record;
}

TOutputOptions FinalRecord(const TMergePlan &plan) {
  TOutputOptions record = FinalRecordOf(FinalSettings(plan));
  // The output's pictures are 8-bit 4:2:0, which every player of the output
  // types decodes: left to itself an encoder takes the source's format where
  // it can, and a 10-bit or 4:2:2 source (a phone's HDR clip, a camera's
  // ProRes) would give an H.264 file that browsers and devices refuse. An
  // encoder without that format takes its own first one (Motion JPEG its
  // full-range form); disc targets set theirs.
  if (record.Target < 1 || record.Target > 3)
    record.ExtraOptions += std::string(record.ExtraOptions.empty() ? "" : "\n") + "pix_fmt=yuv420p";
  DescribeStandardColours(record);
  return record;
}

TMergeAudioFormat MergeAudioFormat(const TMergePlan &plan) {
  const auto first = std::find_if(plan.Sources.begin(), plan.Sources.end(),
                                  [](const TMergeSource &s) { return s.Media.HasAudio; });
  if (first == plan.Sources.end()) return {};
  const TOutputSettings settings = IntermediateSettings(plan);
  TMergeAudioFormat format;
  // What the intermediates' MPEG audio holds.
  if (settings.AudioChannels.empty()) format.Channels = std::min(first->Media.Channels, 2);
  const bool rateSet = !settings.AudioSampleRate.empty() && settings.AudioSampleRate != "AUTO";
  if (!rateSet) format.SampleRate = first->Media.SampleRate;
  return format;
}

TOutputOptions IntermediateRecord(const TMergePlan &plan, const TMergeSource &source,
                                  const TMergeAudioFormat &audio) {
  TOutputOptions record = source.Intermediate;
  RefreshQualityFields(IntermediateSettings(plan), record);
  // The source's exact duration, so that no source loses the fraction of
  // its last second; an unknown duration sets no limit.
  if (record.DurationMs <= 0 && record.DurationUs <= 0 && source.Media.DurationUs > 0)
    record.DurationUs = source.Media.DurationUs;
  // An intermediate is always an MPEG program stream (the .mpg default),
  // and keeps only codecs that such a stream carries and reads back:
  // otherwise the joined file would end after its first part or not be
  // readable at all.
  record.FileFormat.clear();
  if (!ProgramStreamCarries(record.VideoCodec)) record.VideoCodec.clear();
  if (!ProgramStreamCarries(record.AudioCodec)) record.AudioCodec.clear();
  // Filters and volume change the picture and sound once, in the final
  // encode; applied to the intermediates too, a flip would undo itself.
  record.VideoFilters.clear();
  record.AudioVolume = -1;
  // Pictures in the order they are shown: the joined stream carries few
  // time stamps, and pictures sent ahead of their turn would come out of
  // the final encode a picture early.
  record.ExtraOptions = kIntermediateExtraOptions;
  // One audio format throughout the joined file.
  if (audio.Channels > 0) record.AudioChannels = audio.Channels;
  if (audio.SampleRate > 0) record.AudioSampleRate = audio.SampleRate;
  KeepDiscTargetValues(record);
  MakeJoinableToTheSample(record);
  DescribeStandardColours(record);
  KeepFirstSourcesMatrix(plan, record);
  FitIntermediatePicture(record, source.Media, plan.KeepAspect);
  return record;
}

void MakeJoinableToTheSample(TOutputOptions &record) {
  // Uncompressed sound has no frames to fill and no encoder delay: each
  // intermediate holds exactly its own samples, so the joined sound stays
  // with the joined pictures at every joint. A disc target's own rate
  // (44100 or 48000) is one such a stream carries.
  record.AudioCodec = kIntermediateAudioCodec;
  record.AudioBitrate = -1;
  const bool targetRate = IsDiscTarget(record.Target) && record.AudioSampleRate <= 0;
  if (!targetRate && std::find(std::begin(kLinearPcmRates), std::end(kLinearPcmRates),
                               record.AudioSampleRate) == std::end(kLinearPcmRates))
    record.AudioSampleRate = kLinearPcmDefaultRate;
  // Sound that starts late gets silence before it; every stream lasts the
  // source's duration to whole pictures, sound to the sample.
  record.AudioSync = 1;
  record.ExtraOptions += "\nexact_duration\nfail_undecodable";
}

void DescribeStandardColours(TOutputOptions &record) {
  // Every output is of the standard dynamic range and says which standard
  // its colours follow: an HDR source is tone-mapped, a source of another
  // matrix converted. Intermediates follow the same rule, and MPEG-1 keeps
  // no description: the final encode reads one of its own size back as the
  // rule made it (BT.601 below high definition, BT.709 from it) and
  // converts it only where the output's size takes the other matrix.
  record.ExtraOptions += std::string(record.ExtraOptions.empty() ? "" : "\n") + kStandardColours;
}

void FitIntermediatePicture(TOutputOptions &record, const TSourceMedia &media, bool keepAspect) {
  // The record stays in its row from one merge to the next.
  record.PadTop = record.PadBottom = record.PadLeft = record.PadRight = -1;
  int frameWidth = 0, frameHeight = 0;
  if (!keepAspect || !media.HasVideo || !ReadFrameSize(record.FrameSize, frameWidth, frameHeight))
    return;
  const TPictureFit fit =
      FitPicture(media.Width, media.Height, media.SampleAspectNum, media.SampleAspectDen,
                 frameWidth, frameHeight, ReadAspect(record.AspectRatio));
  if (!fit.Padded()) return;
  // The frame size is the picture's; the bands make up the chosen frame.
  record.FrameSize = std::to_string(fit.Width) + "*" + std::to_string(fit.Height);
  record.PadTop = fit.PadTop;
  record.PadBottom = fit.PadBottom;
  record.PadLeft = fit.PadLeft;
  record.PadRight = fit.PadRight;
  record.PadColor = 0;
}

}  // namespace velmora
