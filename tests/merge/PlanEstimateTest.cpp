// The output's estimated size in the merge plan.
#include <gtest/gtest.h>

#include "merge/MergePlanReport.h"
#include "merge/PresetChoice.h"
#include "merge/PresetTable.h"

namespace velmora {
namespace {

// Every output type has an estimate, also those that leave a rate to the
// codec (raw or lossless sound, pictures without a set rate), and it grows
// with the length of the sources.
TEST(PlanEstimateTest, EveryOutputTypeHasAnEstimate) {
  TMergeSource clip;
  clip.Media.DurationUs = 10000000;
  clip.Media.HasVideo = clip.Media.HasAudio = true;
  clip.Media.Width = 640;
  clip.Media.Height = 480;
  clip.Media.FrameRateNum = 25;
  clip.Media.FrameRateDen = 1;
  clip.Media.SampleRate = 48000;
  clip.Media.Channels = 2;
  for (int preset = 0; preset < kPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    TMergePlan plan;
    ChoosePreset(plan, preset);
    plan.Sources = {clip};
    const std::int64_t one = PlanReport(plan, ChooseRoad(TCopyRequest::None, {})).EstimatedBytes;
    EXPECT_GT(one, 0);
    plan.Sources.push_back(clip);
    EXPECT_NEAR(PlanReport(plan, ChooseRoad(TCopyRequest::None, {})).EstimatedBytes, 2 * one, 1);
  }
}

// Rates the record leaves to the codec: a WAV file's samples at their size
// (the source's rate and channels), FLAC at about half of that, a VCD at its
// fixed rate.
TEST(PlanEstimateTest, RatesLeftToTheCodecAreTheCodecsOwn) {
  TMergeSource clip;
  clip.Media.DurationUs = 8000000;
  clip.Media.HasVideo = clip.Media.HasAudio = true;
  clip.Media.SampleRate = 48000;
  clip.Media.Channels = 2;
  const struct {
    int Preset;
    int VideoBitRate, AudioBitRate;
  } cases[] = {{37, 0, 48000 * 2 * 16}, {42, 0, 48000 * 2 * 8}, {7, 1150000, 128000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Preset);
    TMergePlan plan;
    ChoosePreset(plan, c.Preset);
    plan.Sources = {clip};
    const TMergePlanReport report = PlanReport(plan, ChooseRoad(TCopyRequest::None, {}));
    EXPECT_EQ(report.VideoBitRate, c.VideoBitRate);
    EXPECT_EQ(report.AudioBitRate, c.AudioBitRate);
    EXPECT_EQ(report.EstimatedBytes, (static_cast<std::int64_t>(c.VideoBitRate) + c.AudioBitRate) * 8 / 8);
  }
}

}  // namespace
}  // namespace velmora
