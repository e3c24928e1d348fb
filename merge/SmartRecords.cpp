#include "merge/SmartRecords.h"

#include <cstdio>
#include <filesystem>

#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/SourceChapters.h"
#include "merge/SourceMedia.h"

namespace velmora {

namespace {

constexpr TSmartEncoder kEncoders[] = {
    {"h264", "libx264", TSetupCarriage::OwnIds},
    {"mpeg2video", "mpeg2video", TSetupCarriage::Repeated},
    {"mpeg1video", "mpeg1video", TSetupCarriage::Repeated},
    {"mpeg4", "mpeg4", TSetupCarriage::Repeated},
};

// What each carriage adds to the part's encoder: x264 numbers its sets with
// the given id and repeats them before every key picture (the setup id is
// appended); the others close every group of pictures (which their encoders
// take only without key pictures at scene changes) and get their headers
// copied before every key picture.
struct TCarriageLines {
  TSetupCarriage Carriage;
  const char *Lines;
};
constexpr TCarriageLines kCarriageLines[] = {
    {TSetupCarriage::OwnIds, "x264-params=repeat-headers=1:open-gop=0:sps-id="},
    {TSetupCarriage::Repeated, "flags=+cgop\nsc_threshold=1000000000\nvbsf=dump_extra"},
};

// The model's sound codecs the join can encode again, with their encoders.
struct TSoundEncoder {
  const char *Codec;
  const char *Encoder;
};
constexpr TSoundEncoder kSoundEncoders[] = {
    {"aac", "aac"},   {"mp3", "libmp3lame"}, {"mp2", "mp2"},       {"ac3", "ac3"},
    {"opus", "libopus"}, {"vorbis", "libvorbis"}, {"flac", "flac"}, {"pcm_s16le", "pcm_s16le"},
};

// The container a disc type writes.
struct TDiscFormat {
  int Target;
  const char *Format;
};
constexpr TDiscFormat kDiscFormats[] = {{1, "vcd"}, {2, "svcd"}, {3, "dvd"}};

void AddLine(std::string &lines, const std::string &line) {
  if (line.empty()) return;
  if (!lines.empty()) lines += "\n";
  lines += line;
}

std::string CarriageLines(TSetupCarriage carriage, int setupId) {
  for (const TCarriageLines &row : kCarriageLines)
    if (row.Carriage == carriage)
      return row.Lines + (carriage == TSetupCarriage::OwnIds ? std::to_string(setupId) : "");
  return {};
}

const char *SoundEncoderFor(const std::string &codec) {
  for (const TSoundEncoder &row : kSoundEncoders)
    if (codec == row.Codec) return row.Encoder;
  return nullptr;
}

std::string Ratio(int num, int den) { return std::to_string(num) + "/" + std::to_string(den); }

// The video parameters of the model as the part encoder's option lines.
std::string ModelLines(const TSmartVideo &model) {
  std::string lines;
  AddLine(lines, "pix_fmt=" + model.PixelFormat);
  if (model.Profile >= 0) AddLine(lines, "profile=" + std::to_string(model.Profile));
  if (model.Level >= 0) AddLine(lines, "level=" + std::to_string(model.Level));
  AddLine(lines, "color_primaries=" + std::to_string(model.Primaries));
  AddLine(lines, "color_trc=" + std::to_string(model.Transfer));
  AddLine(lines, "colorspace=" + std::to_string(model.Space));
  AddLine(lines, "color_range=" + std::to_string(model.Range));
  if (model.FieldOrder > 1) AddLine(lines, "field_order=" + std::to_string(model.FieldOrder));
  // The part's packets keep their times to the tick in the copied stream.
  if (model.TimeBaseNum == 1 && model.TimeBaseDen > 0)
    AddLine(lines, "video_track_timescale=" + std::to_string(model.TimeBaseDen));
  return lines;
}

}  // namespace

const TSmartEncoder *SmartEncoderFor(const std::string &codec) {
  for (const TSmartEncoder &row : kEncoders)
    if (codec == row.Codec) return &row;
  return nullptr;
}

std::string SmartRefusal(const std::vector<TSmartFacts> &facts, const TSmartChoice &choice,
                         const std::string &extension) {
  if (choice.Model < 0) return "no source has pictures to copy";
  const TSmartVideo &model = facts[choice.Model].Video;
  const std::string name = model.Codec;
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (!facts[i].HasVideo)
      return "source " + std::to_string(i + 1) + " has no pictures to encode like the others";
  // Every output is of the standard dynamic range: HDR pictures are
  // tone-mapped, which neither a copy nor a part encoded to match does.
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (const THdrKind kind = HdrKindOf(facts[i].Video.Transfer); kind != THdrKind::None)
      return "source " + std::to_string(i + 1) + " holds HDR (" + HdrName(kind) +
             ") pictures, which only re-encoding turns into the output's standard range";
  if (model.TurnDegrees != 0 && choice.Encoded() > 0)
    return "the copied sources are shown turned; the others would be encoded upright";
  if (choice.Encoded() > 0 && !SmartEncoderFor(name))
    return "pictures encoded anew cannot follow copied " + name +
           " pictures in one stream (their parameter sets would share ids)";
  std::string problem;
  if (!LoadCopyJoinLibraries(problem)) return problem;
  if (!CopyJoinHolds(extension, name)) return "a " + extension + " file cannot hold " + name;
  return {};
}

TOutputOptions SmartPartRecord(const TMergePlan &plan, const TMergeSource &source,
                               const TSmartFacts &model, bool soundCopied, int setupId) {
  const TSmartVideo &video = model.Video;
  const TSmartEncoder *encoder = SmartEncoderFor(video.Codec);
  TOutputOptions record;
  InitOutputOptions(record);
  record.FileFormat = "mov";
  record.VideoCodec = encoder ? encoder->Encoder : video.Codec;
  record.FrameSize = std::to_string(video.Width) + "*" + std::to_string(video.Height);
  record.FrameRate = Ratio(video.FrameRateNum, video.FrameRateDen);
  char aspect[32];
  std::snprintf(aspect, sizeof aspect, "%.6f",
                double(video.SampleAspectNum) * video.Width / (double(video.SampleAspectDen) * video.Height));
  record.AspectRatio = aspect;
  // As many bits per second as the copied pictures have.
  const TOutputOptions final = FinalRecord(plan);
  record.VideoBitrate = video.BitRate > 0 ? static_cast<int>(video.BitRate) : final.VideoBitrate;
  record.DisableSubtitle = true;
  if (!model.HasAudio && !source.Media.HasAudio) {
    record.DisableAudio = true;
  } else if (soundCopied) {
    record.AudioCodec = "copy";
  } else {
    // Kept whole until the output's sound is encoded once.
    record.AudioCodec = "pcm_s16le";
    record.AudioSync = 1;
  }
  record.ExtraOptions = ModelLines(video);
  if (encoder) AddLine(record.ExtraOptions, CarriageLines(encoder->Carriage, setupId));
  AddLine(record.ExtraOptions, "exact_duration\nfail_undecodable");
  FitIntermediatePicture(record, source.Media, plan.KeepAspect);
  return record;
}

int SoundModel(const std::vector<TSmartFacts> &facts, const TSmartChoice &choice) {
  if (choice.Model >= 0 && facts[choice.Model].HasAudio) return choice.Model;
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (facts[i].HasAudio) return static_cast<int>(i);
  return -1;
}

TOutputOptions SmartJoinRecord(const TMergePlan &plan, const std::vector<TSmartFacts> &facts,
                               const TSmartChoice &choice) {
  TOutputOptions record = CopyJoinRecord(plan);
  record.DisableSubtitle = true;
  const TOutputOptions final = FinalRecord(plan);
  record.FileFormat = final.FileFormat;
  for (const TDiscFormat &disc : kDiscFormats)
    if (final.Target == disc.Target) record.FileFormat = disc.Format;
  const int sound = SoundModel(facts, choice);
  if (sound < 0) {
    record.AudioCodec.clear();
    record.DisableAudio = true;
  } else if (!choice.SoundCopied) {
    const TSmartSound &model = facts[sound].Sound;
    const char *encoder = SoundEncoderFor(model.Codec);
    record.AudioCodec = encoder ? encoder : final.AudioCodec;
    record.AudioBitrate = final.AudioBitrate;
    record.AudioSampleRate = model.SampleRate;
    record.AudioChannels = model.Channels;
    record.AudioSync = 1;
  }
  // Pictures encoded anew carry their own parameter sets in the stream: the
  // track says so where its container has a word for it.
  const std::string extension = FinalExtension(plan.Preset);
  if (choice.Model >= 0 && choice.Encoded() > 0 && facts[choice.Model].Video.Codec == "h264" &&
      extension == ".mp4")
    record.VideoTag = "avc3";
  if (plan.Chapters && HoldsChapters(extension)) {
    std::vector<TChapterSource> chapters;
    for (const TMergeSource &source : plan.Sources)
      chapters.push_back({source.Input.FileName, source.Media.DurationUs});
    AddLine(record.ExtraOptions, ChapterOptionLines(chapters));
  }
  return record;
}

std::vector<TInputOptions> SmartJoinInputs(const TMergePlan &plan, const TSmartChoice &choice,
                                           const std::vector<std::string> &partFiles) {
  std::vector<TInputOptions> inputs;
  for (std::size_t i = 0; i < plan.Sources.size(); ++i) {
    const TMergeSource &source = plan.Sources[i];
    TInputOptions input = source.Input;
    if (!choice.Parts[i].Copied) {
      InitInputOptions(input);
      input.FileName = partFiles[i];
    }
    if (!choice.SoundCopied && source.Media.DurationUs > 0)
      input.JoinDurationUs = source.Media.DurationUs;
    inputs.push_back(input);
  }
  return inputs;
}

}  // namespace velmora
