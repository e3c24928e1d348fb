// Which input made a run fail is a field of the engine's error: a join of
// three inputs whose second one is damaged in one way or another fails
// naming input 1, wherever the damage is found (before the run, while
// decoding on the main loop or ahead of it on the reader thread, or when a
// part begins), with the message it always had. An error of the output
// names no input.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "libav/FFmpegLoader.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

std::string ReadBytes(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string &file, const std::string &bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// An engine whose filter graphs cannot be built for the pictures of one
// input, as a picture format the scaler does not take would make them.
class RefusingFilters : public TCustomFFmpeg {
 public:
  explicit RefusingFilters(int input) : input_(input) {}

 protected:
  bool ConfigureFilters(OutputStreamRecord &output, InputStreamRecord &source) override {
    return source.fileIndex != input_ && TCustomFFmpeg::ConfigureFilters(output, source);
  }

 private:
  int input_;
};

class FailedInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadSystemLibraries();
    ff.av_log_set_level(AV_LOG_QUIET);
  }

  // An AAC tone whose coded frames are all ones: the container describes
  // the stream, and no frame of it decodes.
  std::string SoundUndecodable() {
    const std::string whole = dir.file("tone.m4a");
    test::Ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", whole});
    std::string content = ReadBytes(whole);
    const std::size_t media = content.find("mdat");
    const std::size_t index = content.find("moov");
    EXPECT_TRUE(media != std::string::npos && index != std::string::npos && index > media);
    for (std::size_t i = media + 4; i + 4 < index; ++i) content[i] = '\xFF';
    const std::string damaged = dir.file("undecodable.m4a");
    WriteBytes(damaged, content);
    return damaged;
  }

  // Cut short after its index: the probe knows the picture size but not the
  // pixel format.
  std::string CutAfterIndex() {
    const std::string whole = dir.file("faststart.mp4");
    test::MakeClip(whole, 1, {"-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"});
    const std::string content = ReadBytes(whole);
    const std::string cut = dir.file("cut.mp4");
    WriteBytes(cut, content.substr(0, content.find("mdat") + 200));
    return cut;
  }

  // A transport stream whose sound stream lost every packet: the demuxer
  // announces it but cannot tell its format.
  std::string SoundLost() {
    const std::string whole = dir.file("whole.ts");
    test::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f",
                  "lavfi", "-i", "sine=sample_rate=44100:duration=1", "-c:v", "mpeg2video",
                  "-c:a", "mp2", whole});
    const std::string content = ReadBytes(whole);
    std::string kept;
    for (std::size_t at = 0; at + 188 <= content.size(); at += 188) {
      const int pid = (static_cast<unsigned char>(content[at + 1]) & 0x1F) << 8 |
                      static_cast<unsigned char>(content[at + 2]);
      if (pid != 0x101) kept += content.substr(at, 188);  // the sound's packets
    }
    const std::string damaged = dir.file("sound-lost.ts");
    WriteBytes(damaged, kept);
    return damaged;
  }

  test::TempDir dir;
};

TEST_F(FailedInputTest, AJoinFailsNamingItsDamagedSecondInput) {
  const std::string good = dir.file("good.mkv");
  test::MakeClip(good, 1, {"-c:v", "mpeg4", "-c:a", "aac"});
  struct Case {
    std::string what;
    std::string second;
    std::vector<std::string> options;  // after the inputs
    std::string message;               // "*" stands for any text
    std::function<std::unique_ptr<TCustomFFmpeg>()> engine;
  };
  const auto plain = [] { return std::make_unique<TCustomFFmpeg>(); };
  const std::vector<Case> cases = {
      {"nothing decodes", SoundUndecodable(), {"-fail_undecodable"},
       "Cannot decode input stream #1.0 (Audio): * packets could not be decoded", plain},
      {"a decoding error ends the run, on the reader thread", SoundUndecodable(), {"-xerror"},
       "Error while decoding stream #1.0 (Audio)", plain},
      {"a stream of unknown format", SoundLost(), {"-fail_undecodable"},
       "Cannot decode input stream #1.1 (Audio): its format is unknown (the file may be "
       "damaged or cut short)",
       plain},
      {"no picture size", CutAfterIndex(), {},
       "Cannot decode input stream #1.0 (Video): its picture size or pixel format is unknown "
       "(the file may be damaged or cut short)",
       plain},
      {"no filter graph for its pictures", good, {"-vfilters", "hflip"}, "Error opening filters!",
       [] { return std::make_unique<RefusingFilters>(1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-i", good, "-i", c.second, "-i", good};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-join", "-s", "160x120", "-vcodec", "mpeg4", "-acodec", "pcm_s16le",
                             "-ar", "44100", dir.file("joined.mkv")});
    const std::unique_ptr<TCustomFFmpeg> engine = c.engine();
    const test::TaskResult result = test::RunTask(*engine, args);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.finished);
    const std::size_t any = c.message.find('*');
    if (any == std::string::npos) {
      EXPECT_EQ(result.error, c.message);
    } else {
      EXPECT_TRUE(result.error.starts_with(c.message.substr(0, any)) &&
                  result.error.ends_with(c.message.substr(any + 1)))
          << result.error;
    }
    EXPECT_EQ(result.failedInput, 1);
  }
}

// An error of the output is no input's: here the container refuses the
// sound codec.
TEST_F(FailedInputTest, AnOutputErrorNamesNoInput) {
  const std::string good = dir.file("good.mkv");
  test::MakeClip(good, 1, {"-c:v", "mpeg4", "-c:a", "aac"});
  const test::TaskResult result =
      test::RunTask({"-i", good, "-i", good, "-join", "-vcodec", "mpeg4", "-acodec", "pcm_s16le",
                     dir.file("joined.mp4")});
  EXPECT_FALSE(result.finished);
  EXPECT_EQ(result.error, "Could not write header for output file #0 (incorrect codec parameters ?)");
  EXPECT_EQ(result.failedInput, -1);
}

}  // namespace
}  // namespace velmora
