// Grouping a camera's folder into merges: what a file's name says of its
// recording, groups by name and by the pauses between recordings.
#include <gtest/gtest.h>

#include "tools/BatchGroups.h"

namespace velmora {
namespace {

// Milliseconds per minute (60 * 1000 = 60000), the unit of the starts, lengths and gaps in the
// tests by time.
constexpr std::int64_t kMinute = 60 * 1000;

// Camera names keep their chapter in fixed digits and give a series of the prefix and clip number,
// upper case with a lower-case extension; other names with a number give a running series marked
// by "#", the stem lower-cased with the number cut out. "GH01012.MP4" has one digit too few for
// the camera form, so it falls to the running form as stem "gh" with number 1012.
TEST(BatchGroups, ReadsTheChapterFromTheNamesCamerasWrite) {
  struct Case {
    const char *name;
    bool recognised;
    const char *series;  // the same for the files of one recording
    std::int64_t chapter;
    bool running;
  };
  const Case cases[] = {
      {"/cam/GH010123.MP4", true, "GH0123.mp4", 1, false},
      {"GH020123.MP4", true, "GH0123.mp4", 2, false},
      {"gh030123.mp4", true, "GH0123.mp4", 3, false},
      {"GX010042.MP4", true, "GX0042.mp4", 1, false},
      {"GOPR0007.MP4", true, "GP0007.mp4", 0, false},
      {"GP010007.MP4", true, "GP0007.mp4", 1, false},
      {"VID_20240101_1200_001.mp4", true, "#vid_20240101_1200_.mp4", 1, true},
      {"2024_0101_120000_002.MP4", true, "#2024_0101_120000_.mp4", 2, true},
      {"DSC0012.MOV", true, "#dsc.mov", 12, true},
      {"007.mp4", true, "#.mp4", 7, true},
      {"GH01012.MP4", true, "#gh.mp4", 1012, true},  // one digit short: no camera's chapter
      {"holiday.mp4", false, "", 0, false},
      {"clip1234567890123456789.mp4", false, "", 0, false},  // no number of 64 bits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TChapterName> chapter = ChapterNameOf(c.name);
    // An assert inside the loop ends the whole test at the first case that is not recognised as
    // expected, so later cases are not checked then.
    ASSERT_EQ(chapter.has_value(), c.recognised);
    // An unrecognised name has no series, chapter or running flag to compare.
    if (!chapter) continue;
    EXPECT_EQ(chapter->Series, c.series);
    EXPECT_EQ(chapter->Chapter, c.chapter);
    EXPECT_EQ(chapter->Running, c.running);
  }
}

// The groups as names, for comparing.
std::vector<std::vector<std::string>> Named(const std::vector<TRecordingFile> &files,
                                            const TFileGroups &groups) {
  std::vector<std::vector<std::string>> named;
  for (const auto &group : groups) {
    named.emplace_back();
    // Each group holds indices into `files` as listed, turned here into paths so a mismatch prints
    // readable names.
    for (const std::size_t i : group) named.back().push_back(files[i].Path);
  }
  return named;
}

// Expected groups are ordered by each recording's earliest start: in the first case GH0123 starts
// at 1000, GX0125 at 1500, GH0124 at 2000 and the phone's days at 8000 and 9000. Inside a group
// the chapter number decides, even when a later chapter carries the earlier start.
TEST(BatchGroups, ByNameEachRecordingsChaptersInOrderAndTheRecordingsByTime) {
  struct Case {
    const char *what;
    std::vector<TRecordingFile> files;  // as listed
    std::vector<std::vector<std::string>> groups;
  };
  const Case cases[] = {
      {"three interleaved camera clips and a phone's days",
       {{"GH010124.MP4", 2000, 60},
        {"GH010123.MP4", 1000, 60},
        {"GH020124.MP4", 2060, 60},
        {"GH020123.MP4", 1060, 60},
        {"GH030123.MP4", 1120, 60},
        {"GX010125.MP4", 1500, 60},
        {"GX020125.MP4", 1560, 60},
        {"VID_20240102_001.mp4", 9000, 5},
        {"VID_20240101_002.mp4", 8100, 5},
        {"VID_20240101_001.mp4", 8000, 5}},
       {{"GH010123.MP4", "GH020123.MP4", "GH030123.MP4"},
        {"GX010125.MP4", "GX020125.MP4"},
        {"GH010124.MP4", "GH020124.MP4"},
        {"VID_20240101_001.mp4", "VID_20240101_002.mp4"},
        {"VID_20240102_001.mp4"}}},
      {"the first chapter of the older form without a number",
       {{"GP020007.MP4", 30, 10}, {"GP010007.MP4", 20, 10}, {"GOPR0007.MP4", 10, 10}},
       {{"GOPR0007.MP4", "GP010007.MP4", "GP020007.MP4"}}},
      {"chapters by number, not by time (a camera's clock may be wrong)",
       {{"GH020001.MP4", 5, 10}, {"GH010001.MP4", 50, 10}},
       {{"GH010001.MP4", "GH020001.MP4"}}},
      {"a gap in a running number starts another recording",
       {{"DSC0001.MP4", 0, 1},
        {"DSC0002.MP4", 10, 1},
        {"DSC0004.MP4", 20, 1},
        {"DSC0005.MP4", 30, 1}},
       {{"DSC0001.MP4", "DSC0002.MP4"}, {"DSC0004.MP4", "DSC0005.MP4"}}},
      {"running numbers by value, each stem and type its own",
       {{"clip10.mp4", 3, 1}, {"clip9.mp4", 2, 1}, {"clip9.mov", 1, 1}, {"Clip8.mp4", 0, 1}},
       {{"Clip8.mp4", "clip9.mp4", "clip10.mp4"}, {"clip9.mov"}}},
      {"a name without a number is a merge of its own",
       {{"holiday.mp4", 7, 1}, {"beach.mov", 3, 1}, {"dash_001.mp4", 5, 1}},
       {{"beach.mov"}, {"dash_001.mp4"}, {"holiday.mp4"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Named(c.files, GroupByName(c.files)), c.groups);
  }
}

// Worked first case: sorted by start, "a" ends at minute 10 and "b" starts at 40, a pause of
// exactly 30 minutes that stays in the group; "b" ends at 70 and "c" starts at 100 minutes plus 1
// ms, one millisecond over the gap, so it opens a new group. In the second case "long" ends at 10
// and "short" at 2, so "next" at 11 waits only the 1-minute gap.
TEST(BatchGroups, ByTimeANewGroupAfterAPauseLongerThanTheGap) {
  struct Case {
    const char *what;
    std::int64_t gap;
    std::vector<TRecordingFile> files;  // start and length in milliseconds
    std::vector<std::vector<std::string>> groups;
  };
  const Case cases[] = {
      {"a pause of exactly the gap keeps the group, a longer one starts another",
       30 * kMinute,
       {{"c", 100 * kMinute + 1, 1000}, {"a", 0, 10 * kMinute}, {"b", 40 * kMinute, 30 * kMinute}},
       {{"a", "b"}, {"c"}}},
      {"the pause counts from the latest end, also of an earlier, longer recording",
       kMinute,
       {{"long", 0, 10 * kMinute}, {"short", kMinute, kMinute}, {"next", 11 * kMinute, 1}},
       {{"long", "short", "next"}}},
      {"a shorter gap splits more",
       5 * kMinute,
       {{"a", 0, kMinute}, {"b", 7 * kMinute, kMinute}, {"c", 9 * kMinute, kMinute}},
       {{"a"}, {"b", "c"}}},
      {"recordings that start together are in name order",
       kMinute,
       {{"clip10", 0, 1}, {"clip9", 0, 1}},
       {{"clip9", "clip10"}}},
  };
  // The last case expects "clip9" before "clip10" when starts tie, although plain string order
  // would put "clip10" first.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Named(c.files, GroupByTime(c.files, c.gap)), c.groups);
  }
}

}  // namespace
}  // namespace velmora
