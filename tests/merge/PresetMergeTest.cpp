// Every output preset as a real merge job of three small generated sources of
// mixed containers, sizes, frame rates, sample rates and channel layouts
// (audio presets: three sound files), through the intermediates and in one
// pass: the output's name, container and codecs, its duration against the
// sources', decoding without error, audio and video staying together across
// the joints, the sources untouched and nothing else left in the folder.
#include <gtest/gtest.h>

#include <tuple>

#include "FlashAndBeep.h"
#include "JobFixture.h"
#include "libav/FFmpegLoader.h"
#include "merge/PresetTable.h"

namespace velmora {
namespace {

using test::JobFixture;

struct PresetRow {
  int Preset;
  const char *Output;  // the final file's name
  const char *Format;  // as the ffmpeg tools name the container
  const char *Video;   // codec; "" for the audio presets
  const char *Audio;
  // The picture's colour description as ffprobe gives it (primaries,
  // transfer, matrix, range); "" for the audio presets.
  const char *Colours = "";
};

// The standard descriptions of the 320x240 outputs (at 25 pictures a second,
// and at the 29.97 and 15 of the device types), and what containers and
// codecs that have no place for one say.
constexpr const char *k625 = "bt470bg/smpte170m/bt470bg/tv";
constexpr const char *k525 = "smpte170m/smpte170m/smpte170m/tv";
constexpr const char *kRangeOnly = "unknown/unknown/unknown/tv";  // MPEG-1 video
constexpr const char *kNotStored = "unknown/unknown/unknown/unknown";
// Motion JPEG in AVI: JPEG's own full range and BT.601 matrix.
constexpr const char *kJpeg = "unknown/unknown/bt470bg/pc";

const PresetRow kRows[] = {
    {0, "ALL_a.avi", "avi", "mpeg4", "mp3", kNotStored},
    {1, "ALL_a.mpg", "mpeg", "mpeg1video", "mp2", kRangeOnly},
    {2, "ALL_a.mpg", "mpeg", "mpeg2video", "mp2", k625},
    {3, "ALL_a.wmv", "asf", "wmv2", "wmav2", kNotStored},
    {4, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k625},
    {5, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac", k625},
    {6, "ALL_a.3gp", "mov,mp4,m4a,3gp,3g2,mj2", "h263", "aac", kNotStored},
    {7, "ALL_a.mpg", "mpeg", "mpeg1video", "mp2", kRangeOnly},
    {8, "ALL_a.mpg", "mpeg", "mpeg2video", "mp2", k625},
    {9, "ALL_a.mpg", "mpeg", "mpeg2video", "ac3", k625},
    {10, "ALL_a.asf", "asf", "msmpeg4v3", "wmav2", kNotStored},
    {11, "ALL_a.rm", "rm", "rv10", "ac3", kNotStored},
    {12, "ALL_a.swf", "swf", "flv1", "mp3", kNotStored},
    {13, "ALL_a.flv", "flv", "flv1", "mp3", kNotStored},
    {14, "ALL_a.avi", "avi", "mpeg4", "mp3", kNotStored},
    {15, "ALL_a.avi", "avi", "mpeg4", "mp3", kNotStored},
    {16, "ALL_a.avi", "avi", "mpeg4", "mp3", kNotStored},
    {17, "ALL_a.avi", "avi", "mpeg4", "mp3", kNotStored},
    {18, "ALL_a.avi", "avi", "mpeg4", "mp3", kNotStored},
    {19, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k525},
    {20, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k525},
    {21, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k625},
    {22, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k625},
    {23, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k625},
    {24, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k625},
    {25, "ALL_a.3gp", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", kNotStored},
    {26, "ALL_a.3g2", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", kNotStored},
    {27, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k525},
    {28, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k525},
    {29, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "mp3", k625},
    {30, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "mp3", k625},
    {31, "ALL_a.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", k625},
    {32, "ALL_a.mkv", "matroska,webm", "mpeg4", "vorbis", k625},
    {33, "ALL_a.mov", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac", k625},
    {34, "ALL_a.avi", "avi", "mjpeg", "mp3", kJpeg},
    {35, "ALL_x.mp3", "mp3", "", "mp3"},
    {36, "ALL_x.wma", "asf", "", "wmav2"},
    {37, "ALL_x.wav", "wav", "", "pcm_s16le"},
    {38, "ALL_x.m4a", "mov,mp4,m4a,3gp,3g2,mj2", "", "aac"},
    {39, "ALL_x.ac3", "ac3", "", "ac3"},
    {40, "ALL_x.ogg", "ogg", "", "vorbis"},
    {41, "ALL_x.mp2", "mp3", "", "mp2"},  // the tools take a raw MPEG audio file for "mp3"
    {42, "ALL_x.flac", "flac", "", "flac"},
    {43, "ALL_x.rm", "rm", "", "ac3"},
    {44, "ALL_x.amr", "amr", "", "amr_nb"},
};

// Three video sources: two of one size and rate, one of another, with
// different sound; three sound files of different rates and layouts.
struct SourceRecipe {
  const char *Name;
  double Seconds;
  std::vector<std::string> Args;
};

std::vector<SourceRecipe> VideoSources() {
  using test::FlashAndBeepArgs;
  return {
      {"a.avi", 1.0,
       FlashAndBeepArgs(1.0, "160x120", 25, 44100, 2, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"})},
      {"b.mkv", 1.2,
       FlashAndBeepArgs(1.2, "160x120", 25, 48000, 1, {"-c:v", "libx264", "-c:a", "flac"})},
      // Its flashes are 0.18 s apart: the dark pictures between them stay
      // visible at the 12 pictures per second of the 3GP presets.
      {"c.mp4", 0.9,
       FlashAndBeepArgs(0.9, "176x144", 30, 22050, 6, {"-c:v", "mpeg4", "-c:a", "aac"})},
  };
}

std::vector<SourceRecipe> AudioSources() {
  using test::BeepArgs;
  return {
      {"x.wav", 1.0, BeepArgs(1.0, 44100, 2, {"-c:a", "pcm_s16le"})},
      {"y.mp3", 1.1, BeepArgs(1.1, 22050, 1, {"-c:a", "libmp3lame"})},
      {"z.flac", 0.9, BeepArgs(0.9, 48000, 6, {"-c:a", "flac"})},
  };
}

// Containers without time stamps cannot hide the MP3 encoder's start delay
// (1105 samples, 25 ms): the sound of the whole file plays that much late,
// as with the ffmpeg tool's own output to them.
struct StartDelay {
  int Preset;
  double Seconds;
};
constexpr StartDelay kStartDelays[] = {{12, 0.025}};

// How far apart a flash and its beep may be at any joint, on any road and
// at any frame rate (each change of rate shows a picture at most half an
// output picture off its time), plus the container's start delay.
double SyncTolerance(int preset) {
  double tolerance = 0.045;
  for (const StartDelay &delay : kStartDelays)
    if (delay.Preset == preset) tolerance += delay.Seconds;
  return tolerance;
}

class PresetMergeTest : public JobFixture,
                        public ::testing::WithParamInterface<std::tuple<PresetRow, TMergeRoad>> {};

TEST_P(PresetMergeTest, MergesThreeSourcesIntoACompleteFile) {
  const PresetRow &row = std::get<0>(GetParam());
  const TMergeRoad road = std::get<1>(GetParam());
  const bool audioOnly = !*row.Video;
  std::vector<std::string> sources;
  std::vector<std::string> checksums;
  const std::vector<SourceRecipe> recipes = audioOnly ? AudioSources() : VideoSources();
  for (const SourceRecipe &recipe : recipes) {
    const std::string path = (std::filesystem::path(sourceFolder) / recipe.Name).string();
    std::filesystem::copy_file(test::SharedMedia(std::string("preset-") + recipe.Name, recipe.Args),
                               path);
    sources.push_back(path);
    checksums.push_back(test::FileChecksum(path));
  }
  TMergePlan plan = Plan(row.Preset, sources);
  plan.Road = road;
  const TMergeResultRecord result = Run(plan);
  for (std::size_t i = 0; i < sources.size(); ++i)
    EXPECT_EQ(test::FileChecksum(sources[i]), checksums[i]);
  // Without an AMR encoder the final encode cannot be set up, and says so.
  if (row.Preset == 44 && !ff.avcodec_find_encoder_by_name("libopencore_amrnb")) {
    EXPECT_EQ(result.Outcome, TMergeOutcome::Failed);
    EXPECT_NE(result.FinalSetupError.find("Unknown encoder 'libamr_nb'"), std::string::npos)
        << result.FinalSetupError;
    return;
  }
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done)
      << int(result.Failure) << " " << result.FinalSetupError << result.FinalError;
  EXPECT_EQ(result.OutputPath, Out(row.Output));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{row.Output});  // no intermediate is left
  EXPECT_EQ(test::ProbeFormatName(result.OutputPath), row.Format);
  EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "codec_name"), row.Video);
  EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "audio", "codec_name"), row.Audio);
  EXPECT_NEAR(result.Check.durationUs, result.Check.expectedUs, result.Check.toleranceUs);
  if (!audioOnly) {
    std::string colours;
    for (const char *entry : {"color_primaries", "color_transfer", "color_space", "color_range"})
      colours += (colours.empty() ? "" : "/") +
                 test::ProbeStreamEntry(result.OutputPath, "video", entry);
    EXPECT_EQ(colours, row.Colours);
  }

  const test::TFlashesAndBeeps found = test::FindFlashesAndBeeps(result.OutputPath);
  ASSERT_TRUE(found.Opened);
  EXPECT_EQ(found.DecodeErrors, 0);
  EXPECT_EQ(found.Beeps.size(), 6u);
  if (audioOnly) return;
  // Two flashes of each source, in order.
  ASSERT_EQ(found.Flashes.size(), found.Beeps.size());
  for (std::size_t i = 0; i < found.Flashes.size(); ++i)
    EXPECT_NEAR(found.Flashes[i], found.Beeps[i], SyncTolerance(row.Preset))
        << "flash " << i << " of " << row.Output;
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, PresetMergeTest,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(TMergeRoad::Intermediates,
                                                              TMergeRoad::OnePass)),
                         [](const auto &info) {
                           const bool onePass = std::get<1>(info.param) == TMergeRoad::OnePass;
                           return "Preset" + std::to_string(std::get<0>(info.param).Preset) +
                                  (onePass ? "_OnePass" : "");
                         });

TEST(PresetTable, HasEveryPreset) { EXPECT_EQ(std::size(kRows), std::size_t(kPresetCount)); }

}  // namespace
}  // namespace velmora
