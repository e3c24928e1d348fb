// Damaged and cut-short sources between two whole clips, on both roads that
// re-encode: a source of which only a part can be read gives a part of
// exactly that length (no frozen picture, no silence up to the length its
// header states), the output is kept with the source named as incomplete;
// one of which nothing can be read, or that cannot be opened, fails the
// merge with its reason and leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JobFixture.h"
#include "libav/FFmpegLoader.h"
#include "libav/MainThread.h"
#include "media/UnicodeProtocol.h"
#include "merge/SourceMedia.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::JobFixture;

class ReadShortSourceTest : public JobFixture {
 protected:
  // An 8-second 320x240 clip with sound in `format`, made once.
  std::string Whole(const std::string &name, const std::vector<std::string> &codecs) const {
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=8",
                                     "-f", "lavfi", "-i", "sine=d=8"};
    args.insert(args.end(), codecs.begin(), codecs.end());
    return test::SharedMedia("read-short-" + name, args);
  }
  // A copy of `whole` broken off after `share` of its bytes.
  std::string Cut(const std::string &name, const std::string &whole, double share) const {
    const std::string path = (fs::path(sourceFolder) / name).string();
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(static_cast<std::size_t>(bytes.size() * share));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A copy of `whole` that ends just after its media data box's name: its
  // header is whole, its data is gone.
  std::string Emptied(const std::string &name, const std::string &whole) const {
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.find("mdat") + 4);
    const std::string path = (fs::path(sourceFolder) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Clip(const std::string &name) {
    return Source(name, {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=3", "-f", "lavfi", "-i",
                         "sine=d=3", "-c:v", "libx264", "-c:a", "aac"});
  }
};

TEST_F(ReadShortSourceTest, EachRoadEndsAPartWhereItsSourceCanBeReadAndSaysSo) {
  const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"};
  std::vector<std::string> faststart = h264;
  faststart.insert(faststart.end(), {"-movflags", "+faststart", "-f", "mp4"});
  std::vector<std::string> mkv = h264;
  mkv.insert(mkv.end(), {"-f", "matroska"});
  const std::vector<std::string> flv = {"-c:v", "flv", "-c:a", "mp3", "-f", "flv"};
  const std::vector<std::string> mp3 = {"-vn", "-c:a", "libmp3lame", "-f", "mp3"};
  std::vector<std::string> moovLast = h264;
  moovLast.push_back("-f");
  moovLast.push_back("mp4");
  struct Case {
    const char *name;
    std::string source;
    TMergeOutcome outcome;
    double readFrom, readTo;  // the share of its 8 s that can be read
    TMergeFailure failure;
  };
  const Case cases[] = {
      {"MP4 with its index first", Cut("cut.mp4", Whole("faststart.mp4", faststart), 0.5),
       TMergeOutcome::DoneWithWarnings, 0.35, 0.65, TMergeFailure::None},
      {"MKV", Cut("cut.mkv", Whole("clip.mkv", mkv), 0.5), TMergeOutcome::DoneWithWarnings, 0.35,
       0.65, TMergeFailure::None},
      {"FLV", Cut("cut.flv", Whole("clip.flv", flv), 0.5), TMergeOutcome::DoneWithWarnings, 0.3,
       0.7, TMergeFailure::None},
      {"MP3", Cut("cut.mp3", Whole("clip.mp3", mp3), 0.5), TMergeOutcome::DoneWithWarnings, 0.4,
       0.6, TMergeFailure::None},
      // Its index is at its end: cut off, nothing tells what it holds.
      {"MP4 with its index last", Cut("headless.mp4", Whole("moovlast.mp4", moovLast), 0.5),
       TMergeOutcome::Failed, 0, 0, TMergeFailure::CannotOpenSource},
      {"MP4 whose data is gone", Emptied("empty.mp4", Whole("faststart.mp4", faststart)),
       TMergeOutcome::Failed, 0, 0, TMergeFailure::Incomplete},
  };
  const std::string a = Clip("a.mp4"), c = Clip("c.mp4");
  for (const TMergeRoad road : {TMergeRoad::Intermediates, TMergeRoad::OnePass}) {
    for (const Case &k : cases) {
      SCOPED_TRACE(std::string(k.name) + (road == TMergeRoad::OnePass ? ", one pass" : ""));
      fs::remove_all(outputFolder);
      TMergeJob merge;
      test::RecordingListener heard;
      merge.SetListener(&heard);
      TMergePlan plan = Plan(5, {a, k.source, c});
      plan.Road = road;
      merge.Start(plan);
      ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return heard.Result().has_value(); },
                                                std::chrono::seconds(100)));
      const TMergeResultRecord result = *heard.Result();
      EXPECT_EQ(result.Outcome, k.outcome) << int(result.Failure) << " " << result.FinalError;
      ASSERT_EQ(result.Sources.size(), 3u);
      if (k.outcome == TMergeOutcome::Failed) {
        EXPECT_EQ(result.Failure, k.failure);
        // Named, with its reason, and nothing of the merge is left.
        const std::string said = result.FailedPath + result.Sources[1].Error;
        EXPECT_NE(said, "");
        if (k.failure == TMergeFailure::Incomplete) {
          EXPECT_NE(result.Sources[1].Error, "");
          const std::vector<TSourceStatus> rows = heard.Sources();
          EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const TSourceStatus &s) {
            return s.Index == 1 && s.State == TSourceState::Failed;
          }));
        }
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
        continue;
      }
      const TMergeSource &cut = result.Sources[1];
      EXPECT_TRUE(ReadShort(cut));
      EXPECT_GE(cut.ReadUs, k.readFrom * 8e6);
      EXPECT_LE(cut.ReadUs, k.readTo * 8e6);
      EXPECT_FALSE(ReadShort(result.Sources[0]));
      EXPECT_FALSE(ReadShort(result.Sources[2]));
      // The output is as long as what could be read, and kept.
      EXPECT_TRUE(result.Check.Passed());
      const std::int64_t parts = PartLengthUs(result.Sources[0]) + cut.ReadUs +
                                 PartLengthUs(result.Sources[2]);
      EXPECT_NEAR(result.Check.durationUs, parts, result.Check.toleranceUs);
      EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_a.mp4"});
    }
  }
}

// The index of a copy cut short already says so before the merge: its data
// ends well before the length it states. A whole file says nothing.
TEST_F(ReadShortSourceTest, TheIndexOfACopyCutShortShowsWhereItsDataEnds) {
  const std::vector<std::string> faststart = {"-c:v", "libx264", "-preset", "veryfast", "-c:a",
                                              "aac", "-movflags", "+faststart", "-f", "mp4"};
  const std::string whole = Whole("faststart.mp4", faststart);
  auto &loader = TFFmpegLoader::Instance();
  loader.SetLibraryPath("");
  ASSERT_TRUE(loader.LoadLibraries(kStandardLibraries));
  const auto describe = [](const std::string &path) {
    AVFormatContext *raw = nullptr;
    EXPECT_GE(OpenInputUrl(&raw, UrlForFileName(path), nullptr, nullptr), 0);
    const InputContextPtr context(raw);
    ff.avformat_find_stream_info(context.get(), nullptr);
    return DescribeSource(context.get());
  };
  const TSourceMedia cut = describe(Cut("cut.mp4", whole, 0.5));
  EXPECT_TRUE(SeemsCutShort(cut));
  EXPECT_GT(cut.DataEndsUs, 3000000);
  EXPECT_LT(cut.DataEndsUs, 5000000);
  EXPECT_FALSE(SeemsCutShort(describe(whole)));
}

}  // namespace
}  // namespace velmora
