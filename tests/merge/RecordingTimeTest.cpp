// The merged output is recorded when its first source was: the first
// source's creation_time tag, as that source has it, becomes the output's.
#include <gtest/gtest.h>

#include <ostream>

#include "JobFixture.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryPtr.h"
#include "merge/SourceMedia.h"

namespace velmora {
namespace {

// Only a tag that reads as a date is taken: the text goes into an option
// line of the final encode.
TEST(RecordingTimeOption, ComesFromTheFirstSourcesDateTag) {
  ASSERT_NO_FATAL_FAILURE(test::LoadSystemLibraries());
  const std::pair<const char *, const char *> tags[] = {
      {"2024-05-01T10:00:00.000000Z", "2024-05-01T10:00:00.000000Z"},
      {"2024-05-01 10:00:00", "2024-05-01 10:00:00"},  // kept as the source has it
      {nullptr, ""},
      {"", ""},
      {"now", ""},  // the muxer would write the time of the merge
      {"2024-05-01T10:00:00Z\nf=avi", ""},  // a second option line
      {"2024-05-01T10:00:00Z\tx", ""},
      {"sometime in May", ""},
  };
  for (const auto &[tag, kept] : tags) {
    SCOPED_TRACE(tag ? tag : "(no tag)");
    const FormatContextPtr context(ff.avformat_alloc_context());
    ASSERT_TRUE(context);
    if (tag) ff.av_dict_set(&context->metadata, "creation_time", tag, 0);
    const TSourceMedia media = DescribeSource(context.get());
    EXPECT_EQ(media.CreationTime, kept);

    TMergePlan plan;
    EXPECT_EQ(RecordingTimeOptionLine(plan), "");  // no source
    plan.Sources.resize(2);
    plan.Sources[0].Media = media;
    plan.Sources[1].Media.CreationTime = "2023-02-03T04:05:06.000000Z";  // never the output's
    EXPECT_EQ(RecordingTimeOptionLine(plan),
              *kept ? "metadata=creation_time=" + std::string(kept) : std::string());
  }
}

struct TRecordedMerge {
  const char *Name;
  int Preset;
  TMergeRoad Road;
  const char *First;   // the sources' creation_time ("": none)
  const char *Second;
  const char *Output;  // what the output's container then says ("": none)
};

void PrintTo(const TRecordedMerge &merge, std::ostream *out) { *out << merge.Name; }

class RecordingTimeTest : public test::JobFixture,
                          public ::testing::WithParamInterface<TRecordedMerge> {
 protected:
  // A one-second MP4 with sound, tagged with `time` unless it is empty.
  std::string Recorded(const std::string &name, const std::string &time) const {
    std::vector<std::string> args = {"-f",   "lavfi", "-i",    "testsrc2=s=160x120:r=25:d=1",
                                     "-f",   "lavfi", "-i",    "sine=d=1",
                                     "-c:v", "mpeg4", "-c:a",  "aac"};
    if (!time.empty()) args.insert(args.end(), {"-metadata", "creation_time=" + time});
    return Source(name, args);
  }
};

TEST_P(RecordingTimeTest, TheOutputHasTheFirstSourcesRecordingTime) {
  const TRecordedMerge &c = GetParam();
  TMergePlan plan = Plan(c.Preset, {Recorded("a.mp4", c.First), Recorded("b.mp4", c.Second)});
  plan.Road = c.Road;
  const TMergeResultRecord result = Run(plan);
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << int(result.Failure) << result.FinalError;
  EXPECT_EQ(test::ProbeFormatTag(result.OutputPath, "creation_time"), c.Output);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RecordingTimeTest,
    ::testing::Values(
        TRecordedMerge{"H264Mp4", 5, TMergeRoad::Intermediates, "2024-05-01T10:00:00Z",
                       "2023-02-03T04:05:06Z", "2024-05-01T10:00:00.000000Z"},
        TRecordedMerge{"Matroska", 32, TMergeRoad::Intermediates, "2024-05-01T10:00:00Z", "",
                       "2024-05-01T10:00:00.000000Z"},
        // A later source's time is not the output's.
        TRecordedMerge{"FirstUntagged", 5, TMergeRoad::Intermediates, "",
                       "2023-02-03T04:05:06Z", ""},
        // The sources' streams copied as they are into an MP4.
        TRecordedMerge{"StreamCopy", 4, TMergeRoad::StreamCopy, "2024-05-01T10:00:00Z",
                       "2023-02-03T04:05:06Z", "2024-05-01T10:00:00.000000Z"}),
    [](const ::testing::TestParamInfo<TRecordedMerge> &info) { return info.param.Name; });

}  // namespace
}  // namespace velmora
