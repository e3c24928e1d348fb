// The merge plan before anything is written: real sources opened only to be
// described (a turned phone clip, a clip without sound, one without
// picture, other sample rates, variable frame rates), what the merge will
// do with each, the road with the stream comparison's reason, and the
// output's estimated size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JobFixture.h"
#include "RealSources.h"
#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/MergePlanReport.h"
#include "merge/SourceDescriptions.h"

namespace velmora {
namespace {

using test::TRealSource;

constexpr int kAvi = 0;  // 320x240 4:3, 25 fps, 44100 Hz stereo, 528 + 128 kbit/s
// A preset index; FinalExtension of it gives the extension that CopyJoinMismatch checks the
// sources against for a copy.
constexpr int kMp4 = 4;

// Builds a one-second source recipe in which an empty rate means no picture stream and a zero
// sample rate means no sound. Only the streams present get an encoder, libx264 for pictures and
// aac for sound, so sound.m4a, with an empty size and rate, carries AAC alone.
TRealSource Clip(const std::string &name, const std::string &size, const std::string &rate,
                 int sampleRate, int channels) {
  TRealSource s;
  s.Name = name;
  s.Seconds = 1;
  s.Size = size;
  s.Rate = rate;
  s.SampleRate = sampleRate;
  s.Channels = channels;
  if (!rate.empty()) s.Codecs = {"-c:v", "libx264"};
  // Appends rather than assigns, so that a clip with both streams keeps the video encoder
  // arguments set just above.
  if (sampleRate > 0) s.Codecs.insert(s.Codecs.end(), {"-c:a", "aac"});
  return s;
}

// What a source is and what the merge will do with it.
struct TSourceCase {
  TRealSource Source;
  // Whether the clip's frame rate varies; the test compares Rate only for clips where this is
  // false.
  bool Variable;
  // The actions PlanReport is expected to list for this source against the kAvi preset.
  TSourceActions Actions;
};

// Sets a display rotation while Size stays the shown size, so the 90-degree phone clip is listed
// as 180x320 and the test expects exactly that size back from the description.
TRealSource Turned(TRealSource s, int rotation) {
  s.Rotation = rotation;
  s.Extra = {"-movflags", "+faststart"};
  return s;
}

TRealSource Dropping(TRealSource s) {
  // Every third picture after the first half second: the rate varies.
  s.TimingFilter = "select='lt(n\\,12)+not(mod(n\\,3))'";
  // With vfr the kept pictures keep their own timestamps, so the file's rate really varies instead
  // of being evened out.
  s.Extra = {"-vsync", "vfr"};
  return s;
}

// Each source differs from the kAvi preset (320x240, 25 fps, 44100 Hz stereo), and its expected
// actions name only those differences. For example, small.mp4 at 160x120 already has the 4:3
// shape, so it is scaled with no bands, and its 22050 Hz mono sound is resampled to 44100 Hz
// stereo.
std::vector<TSourceCase> SourceCases() {
  TSourceActions phone;  // stored 320x180, shown 180x320
  phone.Turn = {90, false};
  // Shown as 180x320, the clip is taller than 4:3, so fitting it into 320x240 leaves bands at the
  // left and right.
  phone.Scale = TPictureScale{320, 240, TPictureBands::LeftAndRight};
  phone.Resample = TSoundResample{48000, 44100, 2, 2};
  phone.FrameRate = TFrameRateChange{30, 25};
  TSourceActions silent;
  silent.AddsSilence = true;
  TSourceActions small;
  small.Scale = TPictureScale{320, 240, TPictureBands::None};
  small.Resample = TSoundResample{22050, 44100, 1, 2};
  TSourceActions soundOnly;
  soundOnly.AddsBlack = true;
  TSourceActions wide;
  // At 320x180 the clip is wider than 4:3, so fitting it into 320x240 adds bands above and below.
  wide.Scale = TPictureScale{320, 240, TPictureBands::TopAndBottom};
  // Pictures 0 to 11 plus 12, 15, 18, 21 and 24 survive the filter, 17 in all; 425/21 is 17
  // divided by 0.84, about 20.24 pictures a second, changed to the preset's 25.
  wide.FrameRate = TFrameRateChange{425.0 / 21, 25};  // 17 pictures over 0.84 s
  return {
      {Turned(Clip("phone.mp4", "180x320", "30", 48000, 2), 90), false, phone},
      {Clip("silent.mkv", "320x240", "25", 0, 0), false, silent},
      {Clip("small.mp4", "160x120", "25", 22050, 1), false, small},
      {Clip("sound.m4a", "", "", 44100, 2), false, soundOnly},
      {Dropping(Clip("dropping.mp4", "320x180", "25", 44100, 2)), true, wide},
  };
}

// Loads the copy-join libraries before each test and fails with the loader's problem text, because
// the tests here open real sources to describe them.
class MergePlanReportTest : public test::JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    std::string problem;
    ASSERT_TRUE(LoadCopyJoinLibraries(problem)) << problem;
  }
  // Builds the clip from its recipe, copies it into the fixture's source folder under its name and
  // returns the copied path.
  std::string Make(const TRealSource &source) const {
    return CopyToSources(source.Name, test::MakeRealSource(source));
  }
};

// Compares two action sets field by field. The optional scale, resample and frame-rate parts must
// be present in both or absent in both; ASSERT stops this helper before a missing part would be
// dereferenced. Frame rates match within 0.01, since a variable rate is a fraction such as 425/21.
void ExpectActions(const TSourceActions &a, const TSourceActions &b) {
  EXPECT_EQ(a.Copied, b.Copied);
  EXPECT_EQ(a.Turn.Degrees, b.Turn.Degrees);
  EXPECT_EQ(a.Turn.Mirrored, b.Turn.Mirrored);
  ASSERT_EQ(a.Scale.has_value(), b.Scale.has_value());
  if (a.Scale) {
    EXPECT_EQ(a.Scale->Width, b.Scale->Width);
    EXPECT_EQ(a.Scale->Height, b.Scale->Height);
    EXPECT_EQ(a.Scale->Bands, b.Scale->Bands);
    EXPECT_EQ(a.Scale->Stretched, b.Scale->Stretched);
  }
  EXPECT_EQ(a.AddsBlack, b.AddsBlack);
  EXPECT_EQ(a.AddsSilence, b.AddsSilence);
  ASSERT_EQ(a.Resample.has_value(), b.Resample.has_value());
  if (a.Resample) {
    EXPECT_EQ(a.Resample->FromRate, b.Resample->FromRate);
    EXPECT_EQ(a.Resample->ToRate, b.Resample->ToRate);
    EXPECT_EQ(a.Resample->FromChannels, b.Resample->FromChannels);
    EXPECT_EQ(a.Resample->ToChannels, b.Resample->ToChannels);
  }
  ASSERT_EQ(a.FrameRate.has_value(), b.FrameRate.has_value());
  if (a.FrameRate) {
    EXPECT_NEAR(a.FrameRate->From, b.FrameRate->From, 0.01);
    EXPECT_NEAR(a.FrameRate->To, b.FrameRate->To, 0.01);
  }
}

TEST_F(MergePlanReportTest, EachSourceIsDescribedWithWhatTheMergeWillDoWithIt) {
  const std::vector<TSourceCase> cases = SourceCases();
  std::vector<std::string> files;
  for (const TSourceCase &c : cases) files.push_back(Make(c.Source));
  // Every source is planned against the kAvi preset, whose fixed formats decide what is done to
  // each one.
  TMergePlan plan = Plan(kAvi, files);
  ASSERT_TRUE(DescribeSources(plan));
  // With no copy requested and an empty mismatch, the road is the intermediates one and the reason
  // is Reencoded.
  const TMergePlanReport report = PlanReport(plan, ChooseRoad(TCopyRequest::None, ""));
  ASSERT_EQ(report.Sources.size(), cases.size());
  // Summed from the described durations, so the report's total can be compared exactly rather than
  // near the recipes' seconds.
  std::int64_t duration = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TSourceCase &c = cases[i];
    const TSourcePlan &line = report.Sources[i];
    SCOPED_TRACE(c.Source.Name);
    EXPECT_EQ(line.Path, files[i]);
    EXPECT_EQ(line.Error, "");
    const TSourceMedia &media = line.Media;
    EXPECT_EQ(media.HasVideo, !c.Source.Rate.empty());
    EXPECT_EQ(media.HasAudio, c.Source.SampleRate > 0);
    if (media.HasVideo) {
      EXPECT_EQ(media.VideoCodec, "h264");
      // The shown size, after the turn.
      EXPECT_EQ(std::to_string(media.Width) + "x" + std::to_string(media.Height), c.Source.Size);
      EXPECT_EQ(media.Turn.Degrees, c.Source.Rotation);
      EXPECT_EQ(media.VariableFrameRate, c.Variable);
      // A variable-rate clip has no single rate to compare with the recipe's Rate.
      if (!c.Variable) {
        EXPECT_NEAR(FramesPerSecond(media), std::stod(c.Source.Rate), 0.01);
      }
    }
    if (media.HasAudio) {
      EXPECT_EQ(media.AudioCodec, "aac");
      EXPECT_EQ(media.SampleRate, c.Source.SampleRate);
      EXPECT_EQ(media.Channels, c.Source.Channels);
    }
    EXPECT_NE(media.Container, "");
    EXPECT_NEAR(media.DurationUs / 1e6, c.Source.Seconds, 0.1);
    duration += media.DurationUs;
    ExpectActions(line.Actions, c.Actions);
  }
  EXPECT_EQ(report.Road.Road, TMergeRoad::Intermediates);
  EXPECT_EQ(report.Road.Reason, TRoadReason::Reencoded);
  EXPECT_EQ(report.DurationUs, duration);
  EXPECT_EQ(report.VideoBitRate, 528000);
  EXPECT_EQ(report.AudioBitRate, 128000);
  // The estimate is the preset's bit rates over the whole duration: (528000 + 128000) / 8 = 82000
  // bytes a second, so five sources of about a second each come to roughly 410000 bytes.
  EXPECT_NEAR(report.EstimatedBytes, (528000 + 128000) / 8.0 * duration / 1e6, 1);

  // One pass does the same with each source: the preset fixes every format.
  const TMergePlanReport onePass =
      PlanReport(plan, ChooseRoad(TCopyRequest::None, "", TMergeRoad::OnePass));
  ASSERT_EQ(onePass.Sources.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("one pass: " + cases[i].Source.Name);
    ExpectActions(onePass.Sources[i].Actions, cases[i].Actions);
  }
  // The estimate depends only on the preset and the durations, so the road does not change it.
  EXPECT_EQ(onePass.EstimatedBytes, report.EstimatedBytes);
}

TEST_F(MergePlanReportTest, ACopyIsTakenWhenTheStreamsMatchAndTheFirstDifferenceSaysWhyNot) {
  const TRealSource a = Clip("a.mp4", "160x120", "25", 44100, 2);
  TRealSource b = a, c = Clip("c.mp4", "176x144", "25", 44100, 2);
  b.Name = "b.mp4";
  const std::string first = Make(a), same = Make(b), other = Make(c);
  const std::string extension = FinalExtension(kMp4);

  TMergePlan matching = Plan(kMp4, {first, same});
  ASSERT_TRUE(DescribeSources(matching));
  // OrReencode with an empty mismatch takes the stream copy, with the reason StreamsMatch.
  const TPlanRoad copy = ChooseRoad(TCopyRequest::OrReencode,
                                    CopyJoinMismatch({first, same}, extension));
  EXPECT_TRUE(copy.Possible);
  EXPECT_EQ(copy.Road, TMergeRoad::StreamCopy);
  EXPECT_EQ(copy.Reason, TRoadReason::StreamsMatch);
  const TMergePlanReport copied = PlanReport(matching, copy);
  for (const TSourcePlan &line : copied.Sources) {
    TSourceActions asIs;
    asIs.Copied = true;
    ExpectActions(line.Actions, asIs);
  }
  // A copy keeps the sources' bit rates.
  EXPECT_GT(copied.EstimatedBytes, 0);
  // The copy's estimate comes from the sources' own bit rates, so it is checked only to stay
  // positive and below twice their combined file size.
  EXPECT_LT(copied.EstimatedBytes, 2 * static_cast<std::int64_t>(std::filesystem::file_size(first) +
                                                                 std::filesystem::file_size(same)));

  // The mismatch text counts sources from 1 and names the first difference it finds, here the
  // picture size of stream 0.
  const std::string mismatch = CopyJoinMismatch({first, other}, extension);
  EXPECT_EQ(mismatch,
            "source 2 (c.mp4) differs from the first in stream 0's picture size: 176x144, not "
            "160x120");
  struct {
    TCopyRequest Request;
    bool Possible;
  } const requests[] = {{TCopyRequest::OrReencode, true}, {TCopyRequest::Only, false}};
  // With a mismatch both requests fall back to the intermediates road with reason StreamsDiffer;
  // OrReencode may still run it, while Only leaves it not possible.
  for (const auto &r : requests) {
    const TPlanRoad road = ChooseRoad(r.Request, mismatch);
    EXPECT_EQ(road.Possible, r.Possible);
    EXPECT_EQ(road.Road, TMergeRoad::Intermediates);
    EXPECT_EQ(road.Reason, TRoadReason::StreamsDiffer);
    EXPECT_EQ(road.Mismatch, mismatch);
  }
  // When no copy was asked for, the mismatch is not given as the reason; the road is simply
  // Reencoded.
  EXPECT_EQ(ChooseRoad(TCopyRequest::None, mismatch).Reason, TRoadReason::Reencoded);
}

TEST_F(MergePlanReportTest, ASourceThatCannotBeOpenedHasItsErrorAndNoActions) {
  const std::string junk = dir.file("src/junk.avi");
  // The file exists but holds no media, unlike the missing path, so the two sources fail with
  // different errors.
  std::ofstream(junk) << std::string(4096, 'x');
  const std::string missing = dir.file("src/gone.mp4");
  TMergePlan plan = Plan(kAvi, {Make(Clip("a.mp4", "320x240", "25", 44100, 2)), junk, missing});
  // DescribeSources returns false when a source fails, yet PlanReport still gives a line for every
  // source.
  EXPECT_FALSE(DescribeSources(plan));
  const TMergePlanReport report = PlanReport(plan, ChooseRoad(TCopyRequest::None, ""));
  EXPECT_EQ(report.Sources[0].Error, "");
  // Only the prefix, the path and a colon, is fixed; the library's text after it is not checked.
  EXPECT_EQ(report.Sources[1].Error.rfind(junk + ": ", 0), 0u) << report.Sources[1].Error;
  EXPECT_EQ(report.Sources[2].Error, missing + ": no such file or directory");
  for (int i : {1, 2}) {
    EXPECT_FALSE(report.Sources[i].Media.HasVideo);
    // Sources that could not be read get empty actions, since nothing is known to plan for them.
    ExpectActions(report.Sources[i].Actions, {});
  }
  EXPECT_EQ(report.EstimatedBytes, -1);  // their durations are not known
}

// Sources described by hand: how the picture is fitted when shapes are kept,
// stretched when they are not, and when no frame size is chosen.
TSourceMedia Picture(int width, int height, TDisplayTurn turn = {}) {
  // A one-second, 25-pictures-a-second description with video only, so that only its size and turn
  // decide the planned scale.
  TSourceMedia media;
  media.DurationUs = 1000000;
  media.HasVideo = true;
  media.Width = width;
  media.Height = height;
  media.Turn = turn;
  media.FrameRateNum = 25;
  media.FrameRateDen = 1;
  return media;
}

TEST_F(MergePlanReportTest, PicturesAreFittedStretchedOrScaledToTheFirstAsThePlanSays) {
  // The frame-size value used by the cases named "no frame size", in which the output takes the
  // first source's size.
  constexpr const char *kKeptSize = "保持原分辨率";
  struct {
    const char *Name;
    bool KeepAspect;
    const char *FrameSize;
    TSourceMedia First, Second;
    std::optional<TPictureScale> FirstScale, SecondScale;
    TDisplayTurn SecondTurn;
    // Defaults to the intermediates road; only the one-pass rows name a road.
    TMergeRoad Road = TMergeRoad::Intermediates;
  } const cases[] = {
      {"wide into 4:3 with bands", true, "320*240", Picture(320, 240), Picture(640, 360),
       std::nullopt, TPictureScale{320, 240, TPictureBands::TopAndBottom}, {}},
      {"wide into 4:3 stretched", false, "320*240", Picture(320, 240), Picture(640, 360),
       std::nullopt, TPictureScale{320, 240, TPictureBands::None, true}, {}},
      {"same shape, only smaller", false, "320*240", Picture(160, 120), Picture(320, 240),
       TPictureScale{320, 240}, std::nullopt, {}},
      {"no frame size: the first's, the rest stretched to it", true, kKeptSize, Picture(320, 240),
       Picture(640, 360), std::nullopt, TPictureScale{320, 240, TPictureBands::None, true}, {}},
      {"mirrored in place", true, "320*240", Picture(320, 240), Picture(320, 240, {0, true}),
       std::nullopt, std::nullopt, {0, true}},
      // One pass encodes every picture straight into the output's frame.
      {"one pass: wide into 4:3 with bands", true, "320*240", Picture(320, 240),
       Picture(640, 360), std::nullopt, TPictureScale{320, 240, TPictureBands::TopAndBottom}, {},
       TMergeRoad::OnePass},
      {"one pass: no frame size: the first's, the rest fitted into it", true, kKeptSize,
       Picture(320, 240), Picture(640, 360), std::nullopt,
       TPictureScale{320, 240, TPictureBands::TopAndBottom}, {}, TMergeRoad::OnePass},
      {"one pass: no frame size: the first's, the rest stretched to it", false, kKeptSize,
       Picture(320, 240), Picture(640, 360), std::nullopt,
       TPictureScale{320, 240, TPictureBands::None, true}, {}, TMergeRoad::OnePass},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // The paths need not exist: the media is filled in by hand, and PlanReport is called without
    // DescribeSources.
    TMergePlan plan = Plan(kAvi, {dir.file("src/one.mp4"), dir.file("src/two.mp4")});
    plan.KeepAspect = c.KeepAspect;
    plan.Quality.FrameSize = c.FrameSize;
    plan.Sources[0].Media = c.First;
    plan.Sources[1].Media = c.Second;
    const TMergePlanReport report =
        PlanReport(plan, ChooseRoad(TCopyRequest::None, "", c.Road));
    TSourceActions first, second;
    first.Scale = c.FirstScale;
    second.Scale = c.SecondScale;
    second.Turn = c.SecondTurn;
    // The first source gets a scale only when the chosen size differs from its own, as 160x120
    // does against 320*240. With no size chosen, 640x360 after a 320x240 first is stretched on the
    // intermediates road, but on one pass it is fitted with bands when shapes are kept.
    ExpectActions(report.Sources[0].Actions, first);
    ExpectActions(report.Sources[1].Actions, second);
  }
}

}  // namespace
}  // namespace velmora
