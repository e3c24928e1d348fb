// The encode settings of a merge as pure functions of its plan, for every
// preset and every entry of its quality boxes: no window and no media.
#include <gtest/gtest.h>

#include <string>

#include "merge/EncodeSettings.h"
#include "merge/ListedSource.h"
#include "merge/PresetChoice.h"
#include "merge/PresetTable.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// What each preset's final encode is, with its boxes on their defaults.
struct FinalRow {
  int Preset;
  const char *Extension, *VideoCodec, *VideoTag, *AudioCodec, *Container;
  int Target, SampleRate, Channels, AudioBitRate;
  bool AudioOnly;
};
// clang-format off
const FinalRow kFinalRows[] = {
    {0, ".avi", "mpeg4", "DX50", "", "", 0, 44100, 2, 128000, false},
    {1, ".mpg", "mpeg1video", "", "", "", 0, 44100, 2, 128000, false},
    {2, ".mpg", "mpeg2video", "", "", "", 0, 44100, 2, 128000, false},
    {3, ".wmv", "wmv2", "", "wmav2", "", 0, 44100, 2, 128000, false},
    {4, ".mp4", "mpeg4", "DX50", "", "", 0, 44100, 2, 128000, false},
    {5, ".mp4", "libx264", "", "", "", 0, 44100, 2, 128000, false},
    {6, ".3gp", "", "", "libfaac", "", 0, 8000, 1, 12000, false},
    {7, ".mpg", "", "", "", "", 1, -1, 2, 128000, false},
    {8, ".mpg", "", "", "", "", 2, -1, 2, 128000, false},
    {9, ".mpg", "", "", "", "", 3, -1, 2, 128000, false},
    {10, ".asf", "msmpeg4", "", "wmav2", "asf", 0, 44100, 2, 128000, false},
    {11, ".rm", "rv10", "", "", "", 0, 44100, 2, 128000, false},
    {12, ".swf", "", "", "", "", 0, 44100, 2, 128000, false},
    {13, ".flv", "", "", "", "", 0, 44100, 2, 128000, false},
    {14, ".avi", "mpeg4", "DX50", "", "", 0, 44100, 2, 128000, false},
    {15, ".avi", "mpeg4", "XVID", "", "", 0, 44100, 2, 128000, false},
    {16, ".avi", "mpeg4", "DX50", "", "", 0, 44100, 2, 128000, false},
    {17, ".avi", "mpeg4", "DX50", "", "", 0, 44100, 2, 128000, false},
    {18, ".avi", "mpeg4", "DX50", "", "", 0, 44100, 2, 128000, false},
    {19, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 24000, 2, 128000, false},
    {20, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 48000, 2, 128000, false},
    {21, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 24000, 2, 128000, false},
    {22, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 24000, 2, 128000, false},
    {23, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 24000, 2, 128000, false},
    {24, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 24000, 2, 128000, false},
    {25, ".3gp", "mpeg4", "DX50", "libfaac", "", 0, 8000, 1, 12000, false},
    {26, ".3g2", "mpeg4", "DX50", "libfaac", "", 0, 8000, 1, 12000, false},
    {27, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 44100, 2, 64000, false},
    {28, ".mp4", "mpeg4", "DX50", "libfaac", "", 0, 32000, 2, 32000, false},
    {29, ".mp4", "mpeg4", "DX50", "libmp3lame", "", 0, 44100, 2, 128000, false},
    {30, ".mp4", "mpeg4", "DX50", "libmp3lame", "", 0, 44100, 2, 128000, false},
    {31, ".mp4", "mpeg4", "DX50", "", "", 0, -1, -1, -1, false},
    {32, ".mkv", "mpeg4", "DX50", "", "", 0, -1, -1, -1, false},
    {33, ".mov", "", "", "libfaac", "mov", 0, 22050, 2, 128000, false},
    {34, ".avi", "mjpeg", "", "libmp3lame", "", 0, -1, -1, -1, false},
    {35, ".mp3", "", "", "libmp3lame", "", 0, -1, -1, -1, true},
    {36, ".wma", "", "", "wmav2", "", 0, -1, -1, -1, true},
    {37, ".wav", "", "", "", "", 0, -1, -1, -1, true},
    {38, ".m4a", "", "", "libfaac", "", 0, -1, -1, -1, true},
    {39, ".ac3", "", "", "ac3", "", 0, -1, -1, -1, true},
    {40, ".ogg", "", "", "libvorbis", "", 0, -1, -1, -1, true},
    {41, ".mp2", "", "", "", "", 0, -1, -1, -1, true},
    {42, ".flac", "", "", "flac", "", 0, -1, -1, -1, true},
    {43, ".rm", "", "", "", "", 0, -1, -1, -1, true},
    {44, ".amr", "", "", "libamr_nb", "", 0, 8000, 1, 7400, true},
};
// clang-format on

TMergePlan PlanOf(int preset) {
  TMergePlan plan;
  ChoosePreset(plan, preset);
  plan.Settings.AudioVolume = "256";
  return plan;
}

TEST(EncodeSettings, EachPresetWritesItsContainerCodecsAndAudio) {
  ASSERT_EQ(std::size(kFinalRows), std::size_t(kPresetCount));
  for (const FinalRow &row : kFinalRows) {
    SCOPED_TRACE(row.Preset);
    const TOutputOptions final = FinalRecord(PlanOf(row.Preset));
    EXPECT_EQ(FinalExtension(row.Preset), row.Extension);
    EXPECT_EQ(final.VideoCodec, row.VideoCodec);
    EXPECT_EQ(final.VideoTag, row.VideoTag);
    EXPECT_EQ(final.AudioCodec, row.AudioCodec);
    EXPECT_EQ(final.FileFormat, row.Container);
    EXPECT_EQ(final.Target, row.Target);
    EXPECT_EQ(final.AudioSampleRate, row.SampleRate);
    EXPECT_EQ(final.AudioChannels, row.Channels);
    EXPECT_EQ(final.AudioBitrate, row.AudioBitRate);
    EXPECT_EQ(final.DisableVideo, row.AudioOnly);
  }
}

// The values the boxes' entries stand for, read independently of the code.
int KbpsOf(const std::string &entry) { return std::stoi(entry) * 1000; }
bool MeansNone(const std::string &entry) {
  return entry == "无" || entry == "保持原分辨率" || entry == "保持原帧速率";
}
struct AudioQuality {
  const char *Entry;
  int Channels, SampleRate, BitRate;
};
constexpr AudioQuality kAudioQualities[] = {{"音频质量低", 2, 32000, 96000},
                                            {"音频质量一般", 2, 44100, 128000},
                                            {"音频质量好", 2, 44100, 128000},
                                            {"音频质量超好", 2, 48000, 192000}};

TEST(EncodeSettings, EveryEntryOfEveryPresetsBoxesReachesBothEncodes) {
  test::LoadSystemLibraries();  // which codecs an intermediate keeps
  for (int preset = 0; preset < kPresetCount; ++preset) {
    const TMergePlan base = PlanOf(preset);
    const TPresetEncodes &encodes = PresetAt(preset).Encodes;
    const TIntermediateValues *fixed = encodes.Intermediate;
    const TPresetBoxes boxes = PresetBoxes(preset, base.Settings.TvNorm);
    const TOutputOptions baseFinal = FinalRecord(base);
    for (const TBoxField &field : kBoxFields) {
      for (const std::string &entry : *(boxes.*field.Box).Items) {
        SCOPED_TRACE(std::to_string(preset) + " " + field.Name + " " + entry);
        TMergePlan plan = base;
        plan.Quality.*field.Choice = entry;
        const TOutputOptions final = FinalRecord(plan);
        const TOutputSettings intermediate = IntermediateSettings(plan);
        const TOutputOptions record =
            IntermediateRecord(plan, ListedSource("a.avi", "a.mpg", plan.Settings), {});
        const std::string name = field.Name;
        if (name == "size") {
          const std::string size = MeansNone(entry) ? "" : entry;
          EXPECT_EQ(final.FrameSize, size);
          EXPECT_EQ(intermediate.FrameSize, fixed && fixed->FrameSize ? fixed->FrameSize : size);
        } else if (name == "frame-rate") {
          const std::string rate = MeansNone(entry) ? "" : entry;
          EXPECT_EQ(final.FrameRate, rate);
          // An MPEG intermediate is made at 25 where it cannot keep the rate.
          const bool at25 = rate == "10.00" || rate == "13.00" || rate == "15.00" ||
                            rate == "18.00" || rate == "23.97" || rate == "23.98" ||
                            rate == "29.97";
          EXPECT_EQ(intermediate.FrameRate,
                    fixed && fixed->FrameRate ? fixed->FrameRate : at25 ? "25.00" : rate);
        } else if (name == "video-quality") {
          const int rate = MeansNone(entry) ? -1 : KbpsOf(entry);
          EXPECT_EQ(final.VideoBitrate, final.Target == 1 ? -1 : rate);  // the VCD keeps its own
          const int intermediateRate =
              fixed && fixed->VideoBitRate ? fixed->VideoBitRate : rate;
          EXPECT_EQ(record.VideoBitrate, final.Target == 1 ? -1 : intermediateRate);
        } else if (name == "aspect") {
          const std::string aspect = entry == "普通视频4:3模式"   ? "4:3"
                                     : entry == "宽屏视频16:9模式" ? "16:9"
                                                                   : "";
          EXPECT_EQ(final.AspectRatio, aspect);
        } else if (name == "audio-quality") {
          for (const AudioQuality &quality : kAudioQualities) {
            if (entry != quality.Entry) continue;
            if (!encodes.AudioQualityBox) {
              // The box changes nothing of the final audio.
              EXPECT_EQ(final.AudioChannels, baseFinal.AudioChannels);
              EXPECT_EQ(final.AudioBitrate, baseFinal.AudioBitrate);
              continue;
            }
            EXPECT_EQ(final.AudioChannels, quality.Channels);
            EXPECT_EQ(final.AudioBitrate, quality.BitRate);
            // A disc target keeps its own sample rate.
            EXPECT_EQ(final.AudioSampleRate, final.Target ? -1 : quality.SampleRate);
            EXPECT_EQ(record.AudioSampleRate, final.Target ? -1 : quality.SampleRate);
          }
        }
        // Whatever the boxes say, an intermediate is an MPEG program stream
        // without filters, volume or B-frames, with uncompressed sound and
        // every stream exactly the source's length, and pictures of the standard
        // description.
        EXPECT_EQ(record.FileFormat, "");
        EXPECT_EQ(record.VideoFilters, "");
        EXPECT_EQ(record.AudioCodec, "pcm_s16be");
        EXPECT_EQ(record.ExtraOptions,
                  "bf=0\nexact_duration\nfail_undecodable\nstandard_colours");
      }
    }
  }
}

}  // namespace
}  // namespace velmora
