// The colours of merged pictures. Phones' HDR clips (HEVC 10-bit, BT.2020,
// HLG or PQ) among clips of the standard range: the same colour bars
// recorded both ways must look alike in the merged file on both re-encoding
// roads, the plan says that the HDR clip is converted, and a copy, which
// cannot convert, is refused. A high-definition output is BT.709 whatever
// matrix its sources have, converted once, also through the intermediates.
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "JobFixture.h"
#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/MergePlanReport.h"
#include "merge/SourceDescriptions.h"

namespace velmora {
namespace {

constexpr int kMp4H264 = 5;  // 320x240, 25 pictures a second
// What a conversion of the HDR bars back to BT.709 must reach against the
// same bars recorded in the standard range (shown as they are, HDR code
// values give 12-13 dB).
constexpr double kLikeTheSdrBars = 24;

struct THdrRecipe {
  const char *Name;
  const char *Kind;      // as the plan names it
  const char *Transfer;  // the library's name
};
constexpr THdrRecipe kHlg{"hlg.mp4", "HLG", "arib-std-b67"};
constexpr THdrRecipe kPq{"pq.mp4", "PQ", "smpte2084"};

std::vector<std::string> Bars() {
  return {"-f", "lavfi", "-i", "smptehdbars=size=320x240:rate=25:duration=1",
          "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
}

// The bars as a phone records them in the standard range (BT.709).
std::string SdrClip() {
  std::vector<std::string> args = Bars();
  args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-color_primaries", "bt709",
                           "-color_trc", "bt709", "-colorspace", "bt709", "-c:a", "aac"});
  return test::SharedMedia("bars-sdr.mp4", args);
}

// The same bars as a phone's HDR clip: their white at HDR's reference white
// (203 cd/m²), in BT.2020 with the HDR transfer.
std::string HdrClip(const THdrRecipe &hdr) {
  std::vector<std::string> args = Bars();
  const std::string filter = std::string("zscale=tin=bt709:min=bt709:pin=bt709:t=") +
                             hdr.Transfer +
                             ":m=bt2020nc:p=bt2020:r=tv:npl=203,format=yuv420p10le";
  args.insert(args.end(),
              {"-vf", filter, "-c:v", "libx265", "-x265-params", "log-level=error",
               "-color_primaries", "bt2020", "-color_trc", hdr.Transfer, "-colorspace",
               "bt2020nc", "-tag:v", "hvc1", "-c:a", "aac"});
  return test::SharedMedia(std::string("bars-") + hdr.Name, args);
}

// A merge job whose sources are opened here too: the codec libraries loaded.
class ColourMergeTest : public test::JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    std::string problem;
    ASSERT_TRUE(LoadCopyJoinLibraries(problem)) << problem;
  }
};

class HdrSourceTest : public ColourMergeTest,
                      public ::testing::WithParamInterface<std::tuple<THdrRecipe, TMergeRoad>> {};

const char *RoadName(TMergeRoad road) {
  return road == TMergeRoad::OnePass ? "OnePass" : "Intermediates";
}

TEST_P(HdrSourceTest, ItsPartLooksLikeTheSameBarsRecordedInTheStandardRange) {
  const auto &[hdr, road] = GetParam();
  const std::string sdr = CopyToSources("sdr.mp4", SdrClip());
  const std::string converted = CopyToSources(hdr.Name, HdrClip(hdr));
  TMergePlan plan = Plan(kMp4H264, {sdr, converted});
  plan.Road = road;

  ASSERT_TRUE(DescribeSources(plan));
  EXPECT_EQ(HdrName(plan.Sources[1].Media.Hdr), std::string(hdr.Kind));
  const TMergePlanReport report = PlanReport(plan, ChooseRoad(TCopyRequest::None, "", road));
  EXPECT_EQ(report.Sources[0].Actions.ToStandardRange, THdrKind::None);
  EXPECT_EQ(report.Sources[1].Actions.ToStandardRange, plan.Sources[1].Media.Hdr);

  const TMergeResultRecord result = Run(plan);
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalSetupError << result.FinalError;
  // The middle of each part, away from the joint.
  const double psnr = test::PicturePsnr(result.OutputPath, 0.2, result.OutputPath, 1.2, 0.6);
  EXPECT_GE(psnr, kLikeTheSdrBars);
  std::printf("%s on the %s road: %.1f dB against the SDR bars\n", hdr.Kind, RoadName(road),
              psnr);
  EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "color_transfer"), "smpte170m");
  EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "pix_fmt"), "yuv420p");
}

INSTANTIATE_TEST_SUITE_P(BothTransfersOnBothRoads, HdrSourceTest,
                         ::testing::Combine(::testing::Values(kHlg, kPq),
                                            ::testing::Values(TMergeRoad::Intermediates,
                                                              TMergeRoad::OnePass)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).Kind) +
                                  RoadName(std::get<1>(info.param));
                         });

TEST_F(ColourMergeTest, AnHdrSourceIsNotCopied) {
  const std::string sdr = CopyToSources("sdr.mp4", SdrClip());
  const std::string hlg = CopyToSources("hlg.mp4", HdrClip(kHlg));
  const std::string extension = FinalExtension(kMp4H264);
  EXPECT_EQ(CopyJoinMismatch({sdr, hlg}, extension),
            "source 2 (hlg.mp4) holds HDR (HLG) pictures, which only re-encoding turns into the "
            "output's standard range");
  EXPECT_EQ(CopyJoinMismatch({hlg, hlg}, extension),
            "source 1 (hlg.mp4) holds HDR (HLG) pictures, which only re-encoding turns into the "
            "output's standard range");
}

// High-definition bars of either matrix merged into a 1280x720 output: the
// output says BT.709, and the colours shown are the source's: 41 dB and
// more (58 dB where nothing was converted), where a matrix converted twice
// or only relabelled shows them at 30 dB.
class HdOutputTest : public ColourMergeTest,
                     public ::testing::WithParamInterface<std::tuple<const char *, TMergeRoad>> {};

TEST_P(HdOutputTest, IsBt709WithTheSourcesColours) {
  const auto &[matrix, road] = GetParam();
  const std::string source = CopyToSources(
      "hd.mkv", test::SharedMedia(std::string("bars-hd-") + matrix + ".mkv",
                                  {"-f", "lavfi", "-i", "smptehdbars=size=1280x720:rate=25:duration=1",
                                   "-pix_fmt", "yuv420p", "-c:v", "libx264", "-crf", "10",
                                   "-colorspace", matrix}));
  TMergePlan plan = Plan(kMp4H264, {source});
  plan.Road = road;
  plan.Quality.FrameSize = "1280*720";
  plan.Quality.Aspect = "宽屏视频16:9模式";
  plan.Quality.VideoQuality = "2000";
  const TMergeResultRecord result = Run(plan);
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalSetupError << result.FinalError;
  EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "color_space"), "bt709");
  EXPECT_GE(test::PicturePsnr(result.OutputPath, 0.2, source, 0.2, 0.6, "gbrp"), 36);
}

// Without a frame size chosen, the output takes the first source's and each
// intermediate keeps its own: a standard-definition source after a
// high-definition one is BT.709 in the output like the first.
TEST_F(ColourMergeTest, ASmallerSourceAfterAnHdOneKeepsItsColoursInTheHdOutput) {
  const auto bars = [](const char *size, const char *matrix) {
    return test::SharedMedia(std::string("bars-") + size + "-" + matrix + ".mkv",
                             {"-f", "lavfi", "-i",
                              std::string("smptehdbars=size=") + size + ":rate=25:duration=1",
                              "-pix_fmt", "yuv420p", "-c:v", "libx264", "-crf", "10",
                              "-colorspace", matrix});
  };
  const std::string hd = CopyToSources("hd.mkv", bars("1280x720", "bt709"));
  const std::string sd = CopyToSources("sd.mkv", bars("640x360", "smpte170m"));
  TMergePlan plan = Plan(kMp4H264, {hd, sd});
  plan.Quality.FrameSize = "保持原分辨率";
  plan.Quality.Aspect = "宽屏视频16:9模式";
  plan.Quality.VideoQuality = "2000";
  const TMergeResultRecord result = Run(plan);
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalSetupError << result.FinalError;
  EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "color_space"), "bt709");
  EXPECT_GE(test::PicturePsnr(result.OutputPath, 1.2, sd, 0.2, 0.6, "gbrp", "640x360"), 34);
}

INSTANTIATE_TEST_SUITE_P(EitherMatrixOnBothRoads, HdOutputTest,
                         ::testing::Combine(::testing::Values("bt709", "smpte170m"),
                                            ::testing::Values(TMergeRoad::Intermediates,
                                                              TMergeRoad::OnePass)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param)) +
                                  RoadName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace velmora
