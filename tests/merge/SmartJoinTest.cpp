// Smart merges of small sources: the sources that hold most of the merge
// are copied packet for packet, the others encoded to their parameters, and
// the whole output decodes with its pictures and sound together at every
// joint; when the joints do not decode, or the sources cannot be joined so,
// the merge goes through one pass and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "FlashAndBeep.h"
#include "JobFixture.h"
#include "libav/MainThread.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kMp4 = 4;
constexpr int kH264Mp4 = 5;
constexpr int kDvd = 9;
constexpr double kSyncBound = 0.045;

// The checksum of each video packet of a file, in their order.
std::vector<std::string> PacketChecksums(const std::string &path) {
  std::string text;
  test::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-c", "copy", "-f",
                    "framemd5", "-"},
                   &text);
  std::vector<std::string> sums;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
  return sums;
}

class SmartJoinTest : public test::JobFixture {
 protected:
  // A flash-and-beep source in an MP4 of one x264 setting.
  std::string H264(const std::string &name, double seconds, const std::string &size,
                   int sampleRate) {
    return Source("smart-" + name, test::FlashAndBeepArgs(seconds, size, 25, sampleRate, 2,
                                                          {"-c:v", "libx264", "-preset", "fast",
                                                           "-c:a", "aac"}));
  }
  // A smart merge of `files` on a job of its own, to its end.
  TMergeResultRecord Smart(int preset, const std::vector<std::string> &files) {
    TMergePlan plan = Plan(preset, files);
    plan.Road = TMergeRoad::Smart;
    TMergeJob merge;
    test::RecordingListener heard;
    merge.SetListener(&heard);
    if (!merge.Start(plan)) return merge.LastResult();
    EXPECT_TRUE(TMainThread::WaitWhileServing([&] { return heard.Result().has_value(); },
                                              std::chrono::seconds(300)));
    return heard.Result().value_or(TMergeResultRecord{});
  }
  // The output decodes without an error, two flashes per source each with
  // its beep.
  void ExpectDecodesInSync(const std::string &path, std::size_t sources) {
    const test::TFlashesAndBeeps found = test::FindFlashesAndBeeps(path);
    ASSERT_TRUE(found.Opened);
    EXPECT_EQ(found.DecodeErrors, 0);
    ASSERT_EQ(found.Flashes.size(), 2 * sources);
    ASSERT_EQ(found.Beeps.size(), 2 * sources);
    for (std::size_t i = 0; i < found.Flashes.size(); ++i)
      EXPECT_NEAR(found.Flashes[i], found.Beeps[i], kSyncBound) << "flash " << i;
  }
};

TEST_F(SmartJoinTest, H264CopiesTheMatchingSourcesAndEncodesTheOddOneWherePlaced) {
  const std::string a = H264("a.mp4", 2, "320x240", 48000);
  const std::string b = H264("b.mp4", 2, "320x240", 48000);
  const std::string odd = H264("odd.mp4", 1, "160x120", 48000);
  const std::string oddSound = H264("odd-44k.mp4", 1, "176x144", 44100);
  struct {
    const char *Name;
    std::vector<std::string> Files;
    int Odd;
  } const cases[] = {
      {"odd first, sound copied", {odd, a, b}, 0},
      {"odd in the middle, its sound encoded", {a, oddSound, b}, 1},
      {"odd last, sound copied", {a, b, odd}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(outputFolder);
    const TMergeResultRecord result = Smart(kH264Mp4, c.Files);
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalError << result.LibraryError;
    EXPECT_EQ(result.Road, TMergeRoad::Smart);
    EXPECT_EQ(result.Fallback, "");
    EXPECT_EQ(OutputFiles().size(), 1u);  // no part file is left
    EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "width"), "320");
    EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "audio", "sample_rate"), "48000");
    // Each copied source's packets are in the output as they were.
    const std::vector<std::string> out = PacketChecksums(result.OutputPath);
    for (std::size_t i = 0; i < c.Files.size(); ++i) {
      if (static_cast<int>(i) == c.Odd) continue;
      const std::vector<std::string> source = PacketChecksums(c.Files[i]);
      ASSERT_FALSE(source.empty());
      EXPECT_NE(std::search(out.begin(), out.end(), source.begin(), source.end()), out.end())
          << "source " << i + 1 << "'s packets";
    }
    ExpectDecodesInSync(result.OutputPath, c.Files.size());
  }
}

TEST_F(SmartJoinTest, Mpeg2AndMpeg4VisualCarryTheirHeadersInTheStream) {
  const auto made = [&](const std::string &name, const std::string &size,
                        const std::vector<std::string> &codecs) {
    return Source("smart-" + name, test::FlashAndBeepArgs(2, size, 25, 48000, 2, codecs));
  };
  const std::vector<std::string> dvd = {"-target", "pal-dvd"};
  const std::vector<std::string> visual = {"-c:v", "mpeg4", "-c:a", "aac"};
  struct {
    const char *Name;
    int Preset;
    std::vector<std::string> Files;
    const char *Video, *Width, *Audio;
  } const cases[] = {
      // The odd source's sound differs too: the whole sound is encoded once.
      {"MPEG-2 for the DVD type",
       kDvd,
       {made("a.mpg", "720x576", dvd), H264("dvd-odd.mp4", 1, "320x240", 44100),
        made("b.mpg", "720x576", dvd)},
       "mpeg2video", "720", "ac3"},
      {"MPEG-4 Visual in MP4, the odd source first",
       kMp4,
       {H264("visual-odd.mp4", 1, "160x120", 48000), made("va.mp4", "320x240", visual),
        made("vb.mp4", "320x240", visual)},
       "mpeg4", "320", "aac"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(outputFolder);
    const TMergeResultRecord result = Smart(c.Preset, c.Files);
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalError << result.LibraryError;
    EXPECT_EQ(result.Fallback, "");
    EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "codec_name"), c.Video);
    EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "width"), c.Width);
    EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "audio", "codec_name"), c.Audio);
    ExpectDecodesInSync(result.OutputPath, 3);
  }
}

TEST_F(SmartJoinTest, GoesThroughOnePassAndSaysWhyWhenTheSmartJoinCannotBeMadeOrFailsItsCheck) {
  const std::string a = H264("fb-a.mp4", 2, "320x240", 48000);
  // HEVC sets share their ids: pictures encoded anew cannot follow them.
  const std::string hevc = Source("smart-fb-hevc.mp4",
                                  test::FlashAndBeepArgs(2, "320x240", 25, 48000, 2,
                                                         {"-c:v", "libx265", "-c:a", "aac"}));
  // Sound that runs a second past the pictures (a camera stopped short):
  // copied as it is, the output's pictures end before its sound and its
  // check fails; one pass gives the part black pictures to its end.
  const auto clip = [&](const std::string &name, const char *video, const char *sound) {
    return Source("smart-fb-" + name, {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound,
                                       "-c:v", "libx264", "-c:a", "aac"});
  };
  const std::string whole = clip("whole.mp4", "testsrc2=s=160x120:r=25:d=2", "sine=d=2");
  const std::string longSound = clip("long-sound.mp4", "testsrc2=s=160x120:r=25:d=1", "sine=d=2");
  struct {
    const char *Name;
    std::vector<std::string> Files;
    const char *Says;
  } const cases[] = {
      {"cannot be made", {hevc, a}, "parameter sets would share ids"},
      {"fails its check", {whole, longSound}, "failed the check"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(outputFolder);
    const TMergeResultRecord result = Smart(kH264Mp4, c.Files);
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalError << result.LibraryError;
    EXPECT_NE(result.Fallback.find(c.Says), std::string::npos) << result.Fallback;
    EXPECT_EQ(OutputFiles().size(), 1u);  // the failed join's file is gone
    EXPECT_EQ(test::ProbeStreamEntry(result.OutputPath, "video", "codec_name"), "h264");
  }
}

}  // namespace
}  // namespace velmora
