// Colour descriptions: the standard one of an output by its size and rate,
// what a source's incomplete description is taken to mean, when pictures
// must be converted, and -standard_colours end to end: the output is
// described, a source of another matrix is converted (its colours as shown
// stay), and a source that already fits goes through untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ColourFilters.h"
#include "engine/PictureColours.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

bool operator==(const TPictureColours &a, const TPictureColours &b) {
  return a.Primaries == b.Primaries && a.Transfer == b.Transfer && a.Matrix == b.Matrix &&
         a.Range == b.Range;
}

// kHd is the expected description for HD sizes: BT.709 primaries, transfer and matrix, with
// limited (MPEG) range. The other constants below are compared against it and against each other.
constexpr TPictureColours kHd{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709,
                              AVCOL_RANGE_MPEG};
// k625 has BT.470BG primaries and matrix with the SMPTE 170M transfer. k525 uses the same transfer
// but SMPTE 170M primaries and matrix, so the two differ only in primaries and matrix.
constexpr TPictureColours k625{AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M, AVCOL_SPC_BT470BG,
                               AVCOL_RANGE_MPEG};
constexpr TPictureColours k525{AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, AVCOL_SPC_SMPTE170M,
                               AVCOL_RANGE_MPEG};
// kJpeg625 is k625 with full (JPEG) range; the full-range rows of the first test expect it at
// every size.
constexpr TPictureColours kJpeg625{AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M, AVCOL_SPC_BT470BG,
                                   AVCOL_RANGE_JPEG};
// kHlg is BT.2020 primaries, the ARIB STD-B67 transfer and the BT.2020 non-constant-luminance
// matrix, in limited range.
constexpr TPictureColours kHlg{AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_BT2020_NCL,
                               AVCOL_RANGE_MPEG};

// Before each test the fixture loads the system libraries. dir gives each test a temporary folder
// for the end-to-end files.
class PictureColoursTest : public ::testing::Test {
 protected:
  void SetUp() override { test::LoadSystemLibraries(); }
  test::TempDir dir;
};

// At the sizes shown, 1280x720 and larger (also 720x1280 upright) give kHd whatever the rate.
// Below that, the rate decides: 25, 50 and 25/2 give k625, while 30000/1001, 60000/1001, 15 and an
// unknown 0/1 give k525. At 176x144, for example, 25/2 gives k625 but 15 gives k525. In both
// full-range rows the result is kJpeg625, even at 1920x1080.
TEST_F(PictureColoursTest, AnOutputIsDescribedByTheStandardOfItsSizeAndRate) {
  struct {
    int Width, Height;
    AVRational Rate;
    bool FullRange;
    TPictureColours Expected;
  } const cases[] = {
      {1920, 1080, {25, 1}, false, kHd},
      {1280, 720, {30000, 1001}, false, kHd},
      {720, 1280, {30, 1}, false, kHd},  // a phone's upright picture
      {1024, 576, {25, 1}, false, k625},
      {720, 576, {25, 1}, false, k625},
      {352, 288, {50, 1}, false, k625},
      {176, 144, {25, 2}, false, k625},
      {720, 480, {30000, 1001}, false, k525},
      {320, 240, {60000, 1001}, false, k525},
      {176, 144, {15, 1}, false, k525},
      {320, 240, {0, 1}, false, k525},  // no rate known
      {320, 240, {25, 1}, true, kJpeg625},
      {1920, 1080, {25, 1}, true, kJpeg625},  // JPEG is BT.601 at every size
  };
  for (const auto &c : cases) {
    // The trace names the size and rate of the row, so a failing row can be found among rows that
    // share a size.
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " +
                 std::to_string(c.Rate.num) + "/" + std::to_string(c.Rate.den));
    // EXPECT_TRUE with the file's own operator== compares the four fields at once. A failure shows
    // only the trace, not the differing field.
    EXPECT_TRUE(StandardColours(c.Width, c.Height, c.Rate, c.FullRange) == c.Expected);
  }
}

TEST_F(PictureColoursTest, WhatASourceLeavesOpenIsTakenAsPlayersTakeIt) {
  // Every colour field starts unspecified, apart from an optional transfer. The cases below then
  // set only the fields they test.
  const auto source = [](int width, int height, AVPixelFormat format,
                         AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED) {
    // Value-initialising the parameters zeroes every field the lambda does not set.
    AVCodecParameters p{};
    p.codec_type = AVMEDIA_TYPE_VIDEO;
    p.width = width;
    p.height = height;
    p.format = format;
    p.color_primaries = AVCOL_PRI_UNSPECIFIED;
    p.color_trc = transfer;
    p.color_space = AVCOL_SPC_UNSPECIFIED;
    p.color_range = AVCOL_RANGE_UNSPECIFIED;
    return p;
  };
  // described sets the matrix and the range but leaves primaries and transfer open. The expected
  // result keeps BT.709 and JPEG while the open fields follow the 320x240 size.
  AVCodecParameters described = source(320, 240, AV_PIX_FMT_YUV420P);
  described.color_space = AVCOL_SPC_BT709;
  described.color_range = AVCOL_RANGE_JPEG;
  // An HD source whose matrix is SMPTE 2085 is expected to come out as kHd, the same as an
  // undescribed 1920x1080 source.
  AVCodecParameters unknownMatrix = source(1920, 1080, AV_PIX_FMT_YUV420P);
  unknownMatrix.color_space = AVCOL_SPC_SMPTE2085;
  struct {
    const char *Name;
    AVCodecParameters Source;
    TPictureColours Expected;
  } const cases[] = {
      {"standard definition", source(640, 480, AV_PIX_FMT_YUV420P),
       {AVCOL_PRI_SMPTE170M, AVCOL_TRC_BT709, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG}},
      {"high definition", source(1920, 1080, AV_PIX_FMT_YUV420P), kHd},
      {"JPEG pictures of any size", source(1920, 1080, AV_PIX_FMT_YUVJ422P),
       {AVCOL_PRI_SMPTE170M, AVCOL_TRC_BT709, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG}},
      {"RGB pictures", source(1920, 1080, AV_PIX_FMT_GBRP),
       {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG}},
      {"HLG without primaries or matrix",
       source(1920, 1080, AV_PIX_FMT_YUV420P10LE, AVCOL_TRC_ARIB_STD_B67), kHlg},
      {"a matrix the filters do not know", unknownMatrix, kHd},
      {"what it says is kept", described,
       {AVCOL_PRI_SMPTE170M, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // SourceColours reads the parameters through a pointer; each row's parameters live in the
    // const table.
    EXPECT_TRUE(SourceColours(&c.Source) == c.Expected);
  }
}

// NeedsColourConversion is expected to be true only where the rows say so. A BT.709/BT.601 matrix
// change is converted, and so is HLG. A change of primaries alone (k525 to k625) is not converted.
// For range, a YUVJ pixel format on either side is not converted, but full range carried in a
// plain YUV420P format is. RGB into a 601 output is not converted, while RGB into a 709 output is.
TEST_F(PictureColoursTest, PicturesAreConvertedWhereTheScalerWouldOnlyRelabelThem) {
  // fullRange601 is k525 with JPEG range.
  TPictureColours fullRange601 = k525;
  fullRange601.Range = AVCOL_RANGE_JPEG;
  // rgb is k525 with the RGB matrix and full range, paired with GBRP in its rows.
  TPictureColours rgb = k525;
  rgb.Matrix = AVCOL_SPC_RGB;
  rgb.Range = AVCOL_RANGE_JPEG;
  struct {
    const char *Name;
    TPictureColours From;
    AVPixelFormat FromFormat;
    TPictureColours To;
    AVPixelFormat ToFormat;
    bool Converted;
  } const cases[] = {
      {"same standard", k525, AV_PIX_FMT_YUV420P, k625, AV_PIX_FMT_YUV420P, false},
      {"HD to HD", kHd, AV_PIX_FMT_YUV422P, kHd, AV_PIX_FMT_YUV420P, false},
      {"BT.709 into SD", kHd, AV_PIX_FMT_YUV420P, k625, AV_PIX_FMT_YUV420P, true},
      {"BT.601 into HD", k525, AV_PIX_FMT_YUV420P, kHd, AV_PIX_FMT_YUV420P, true},
      {"HLG", kHlg, AV_PIX_FMT_YUV420P10LE, kHd, AV_PIX_FMT_YUV420P, true},
      {"JPEG pictures into limited range", fullRange601, AV_PIX_FMT_YUVJ420P, k625,
       AV_PIX_FMT_YUV420P, false},
      {"limited range into JPEG", k625, AV_PIX_FMT_YUV420P, kJpeg625, AV_PIX_FMT_YUVJ420P, false},
      {"full range in a limited format", fullRange601, AV_PIX_FMT_YUV420P, k625,
       AV_PIX_FMT_YUV420P, true},
      {"RGB into BT.601", rgb, AV_PIX_FMT_GBRP, k625, AV_PIX_FMT_YUV420P, false},
      {"RGB into BT.709", rgb, AV_PIX_FMT_GBRP, kHd, AV_PIX_FMT_YUV420P, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(NeedsColourConversion(c.From, c.FromFormat, c.To, c.ToFormat), c.Converted);
  }
}

TEST_F(PictureColoursTest, HdrPicturesAreBroughtToLinearLightToneMappedAndBack) {
  // The chain is checked as exact text, so any change in the order, names or number format of the
  // filter options breaks this test.
  const std::string filters =
      ColourConversionFilters(kHlg, k625, 320, 240, AV_PIX_FMT_YUV420P, 1000);
  // To linear light with the reference white at 1, the output's primaries,
  // a curve that keeps most of the standard range, the output's transfer.
  EXPECT_EQ(filters,
            "zscale=w=320:h=240:tin=18:min=9:pin=9:rin=0:t=linear:npl=203,format=gbrpf32le,"
            "zscale=p=5,tonemap=mobius:param=0.8:desat=0:peak=4.9261,"
            "zscale=t=6:m=5:r=0,format=yuv420p");
}

// End to end: sources of colour bars in lossless pictures, so that only
// the conversion tells.
struct TEndToEndCase {
  // Size and Rate go straight into the smptehdbars source description, for example "320x240" and
  // "30000/1001". Converted says whether the -standard_colours output must differ in its pixels
  // from a plain copy.
  const char *Name;
  const char *Size;
  const char *Rate;
  std::vector<std::string> SourceTags;  // the ffmpeg tool's colour options
  const char *Expected;                 // primaries/transfer/matrix/range
  bool Converted;
};

// The four probed entries are joined with "/" in the order of TEndToEndCase::Expected, the
// separator only after the first, giving for example "bt470bg/smpte170m/bt470bg/tv".
std::string Described(const std::string &path) {
  std::string text;
  for (const char *entry : {"color_primaries", "color_transfer", "color_space", "color_range"})
    text += (text.empty() ? "" : "/") + test::ProbeStreamEntry(path, "video", entry);
  return text;
}

// Each case encodes colour bars in lossless FFV1 yuv420p, tagged or not, and runs the task twice:
// with -standard_colours and without. It then checks the first output's tags and compares the two
// outputs' pixels.
TEST_F(PictureColoursTest, StandardColoursDescribeTheOutputAndConvertOnlyWhatDiffers) {
  // Untagged sources take the standard of their size and rate and must not be converted. Sources
  // tagged with the other matrix must be converted into the output's standard.
  const TEndToEndCase cases[] = {
      {"SD without a description", "320x240", "25", {}, "bt470bg/smpte170m/bt470bg/tv", false},
      {"SD at an NTSC rate", "320x240", "30000/1001", {}, "smpte170m/smpte170m/smpte170m/tv",
       false},
      {"BT.709 into SD",
       "320x240",
       "25",
       {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"},
       "bt470bg/smpte170m/bt470bg/tv",
       true},
      {"BT.601 into HD",
       "1280x720",
       "25",
       {"-color_primaries", "bt470bg", "-color_trc", "smpte170m", "-colorspace", "bt470bg"},
       "bt709/bt709/bt709/tv",
       true},
  };
  for (const TEndToEndCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = dir.file("source.mkv");
    // A duration of 0.2 s keeps the files small. The PSNR checks below measure the same 0.2 s from
    // time 0.
    std::vector<std::string> args = {
        "-f", "lavfi", "-i",
        std::string("smptehdbars=size=") + c.Size + ":rate=" + c.Rate + ":duration=0.2",
        "-pix_fmt", "yuv420p", "-c:v", "ffv1"};
    // The tags go after the codec options and before the output path, so the ffmpeg tool writes
    // them into the source file's stream.
    args.insert(args.end(), c.SourceTags.begin(), c.SourceTags.end());
    args.push_back(source);
    test::Ffmpeg(args);
    const std::string standard = dir.file("standard.mkv"), plain = dir.file("plain.mkv");
    ASSERT_TRUE(test::RunTask({"-i", source, "-standard_colours", "-vcodec", "ffv1", standard})
                    .finished);
    // The plain run is the reference: the same encoder without -standard_colours, so any pixel
    // difference comes from the conversion.
    ASSERT_TRUE(test::RunTask({"-i", source, "-vcodec", "ffv1", plain}).finished);
    EXPECT_EQ(Described(standard), c.Expected);
    // Both files are lossless, so identical pictures give an infinite PSNR.
    const double same = test::PicturePsnr(standard, 0, plain, 0, 0.2);
    // Not converted means bit for bit the same pictures as the plain copy; only the tags may
    // differ.
    if (!c.Converted) {
      EXPECT_TRUE(std::isinf(same)) << same << " dB: the pictures were changed";
      continue;
    }
    // Below 60 dB, the pixel values themselves changed, not just the tags.
    EXPECT_LT(same, 60) << "the pictures were only relabelled";
    // The colours shown stay what they were (36 dB and more, the sharp
    // edges of the bars' colours resampled); relabelled, they measure 30 dB.
    EXPECT_GE(test::PicturePsnr(standard, 0, source, 0, 0.2, "gbrp"), 34);
  }
}

}  // namespace
}  // namespace velmora
