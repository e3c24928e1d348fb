// A join of inputs that differ: each input's part gets its own bands, its
// exact length, and silence or black pictures for a stream it lacks; the
// parts follow each other without a gap or an overlap.
#include <gtest/gtest.h>

#include "DecodedMedia.h"
#include "EngineTestSupport.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

using test::TaskResult;

class JoinPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadSystemLibraries();
    ff.av_log_set_level(AV_LOG_ERROR);
  }
  std::string Clip(const std::string &name, const std::vector<std::string> &args) const {
    std::vector<std::string> all = args;
    all.push_back(dir.file(name));
    test::Ffmpeg(all);
    return dir.file(name);
  }
  test::TempDir dir;
};

TEST_F(JoinPartsTest, EachPartHasItsBandsItsLengthAndWhatItLacksFilled) {
  // A red landscape clip with a tone, a blue portrait clip without sound, a
  // tone without pictures.
  const std::string red = Clip("red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=1",
                                           "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1",
                                           "-c:v", "libx264", "-c:a", "aac"});
  const std::string blue =
      Clip("blue.avi", {"-f", "lavfi", "-i", "color=c=blue:s=160x240:r=30:d=0.6", "-c:v", "mpeg4"});
  const std::string tone =
      Clip("tone.wav", {"-f", "lavfi", "-i", "sine=f=880:r=22050:d=0.5", "-c:a", "pcm_s16le"});
  const std::string out = dir.file("joined.avi");
  const TaskResult result = test::RunTask(
      {"-join_duration", "1", "-i", red, "-join_pad", "0:0:80:80", "-join_duration", "0.6", "-i",
       blue, "-join_duration", "0.5", "-i", tone, "-join", "-s", "320x240", "-r", "25", "-vcodec",
       "mpeg4", "-qscale", "2", "-ar", "44100", "-ac", "2", "-acodec", "pcm_s16le", "-async", "1",
       out});
  ASSERT_TRUE(result.opened && result.finished) << result.error;

  // 25 + 15 + 13 pictures (half a picture rounds up), and the sound exactly
  // as long as they are.
  const test::DecodedMedia media = test::Decode(out);
  const test::DecodedStream *video = media.Find(AVMEDIA_TYPE_VIDEO);
  const test::DecodedStream *audio = media.Find(AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->frames, 53);
  EXPECT_EQ(audio->samples, 53 * 44100 / 25);

  struct Look {
    int picture, x;
    bool red, blue;  // else black
  };
  const Look looks[] = {
      {10, 160, true, false},   // the first part fills the frame
      {32, 10, false, false},   // the second part's band
      {32, 160, false, true},   // its picture, scaled into the frame less the bands
      {32, 310, false, false},  // the other band
      {46, 160, false, false},  // the third part has no picture: black
  };
  for (const Look &look : looks) {
    const test::DecodedMedia at = test::Decode(out, look.picture);
    ASSERT_FALSE(at.rgb.empty());
    const std::array<int, 3> rgb = at.Pixel(look.x, 120);
    SCOPED_TRACE(testing::Message() << "picture " << look.picture << " x " << look.x);
    EXPECT_EQ(rgb[0] > 150, look.red);
    EXPECT_EQ(rgb[2] > 150, look.blue);
    if (!look.red && !look.blue) {
      EXPECT_LT(rgb[0] + rgb[1] + rgb[2], 60);
    }
  }
}

TEST_F(JoinPartsTest, BandsMustBeFourEvenSizes) {
  for (const char *value : {"1:0:0:0", "0:0:0", "0:0:0:0:0", "a:0:0:0", "-2:0:0:0", ""}) {
    TCustomFFmpeg engine;
    engine.CreateOptionContexts();
    try {
      engine.SetOption("join_pad", value);
      ADD_FAILURE() << value;
    } catch (const FFmpegException &e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Invalid -join_pad value '") + value +
                    "': four even band sizes top:bottom:left:right are expected");
    }
  }
}

}  // namespace
}  // namespace velmora
