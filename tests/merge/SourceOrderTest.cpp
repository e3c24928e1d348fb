// The order of sources by name and by recording time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "merge/SourceOrder.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Ordered(const std::vector<std::string> &paths,
                                 const std::vector<std::size_t> &order) {
  std::vector<std::string> result;
  for (std::size_t index : order) result.push_back(paths[index]);
  return result;
}

TEST(SourceOrderTest, NamesSortInNaturalOrder) {
  const struct {
    std::vector<std::string> Given, Expected;
  } cases[] = {
      {{"/v/clip10.mp4", "/v/clip2.mp4", "/v/clip1.mp4"},
       {"/v/clip1.mp4", "/v/clip2.mp4", "/v/clip10.mp4"}},
      // Folders do not count, letter case does not, numbers inside names do.
      {{"/z/b.avi", "/a/B2.avi", "/m/a.avi"}, {"/m/a.avi", "/z/b.avi", "/a/B2.avi"}},
      {{"/v/ep1 part10.mkv", "/v/ep1 part9.mkv", "/v/ep01 part1.mkv"},
       {"/v/ep01 part1.mkv", "/v/ep1 part9.mkv", "/v/ep1 part10.mkv"}},
      // Numbers longer than any integer type still compare by value.
      {{"/v/x100000000000000000000.ts", "/v/x99999999999999999999.ts"},
       {"/v/x99999999999999999999.ts", "/v/x100000000000000000000.ts"}},
      {{"/v/视频2.mp4", "/v/视频10.mp4", "/v/视频1.mp4"},
       {"/v/视频1.mp4", "/v/视频2.mp4", "/v/视频10.mp4"}},
      // Chinese numerals are numbers too, spoken ones and ones written digit
      // by digit, and they compare with Arabic digits by value.
      {{"/v/片段三.mp4", "/v/片段二.mp4", "/v/片段一.mp4", "/v/片段十.mp4", "/v/片段九.mp4"},
       {"/v/片段一.mp4", "/v/片段二.mp4", "/v/片段三.mp4", "/v/片段九.mp4", "/v/片段十.mp4"}},
      {{"/v/第二十集.mkv", "/v/第十一集.mkv", "/v/第一百零五集.mkv", "/v/第百集.mkv",
        "/v/第二十三集.mkv", "/v/第〇集.mkv", "/v/第十集.mkv"},
       {"/v/第〇集.mkv", "/v/第十集.mkv", "/v/第十一集.mkv", "/v/第二十集.mkv",
        "/v/第二十三集.mkv", "/v/第百集.mkv", "/v/第一百零五集.mkv"}},
      {{"/v/第12段.ts", "/v/第十一段.ts", "/v/第9段.ts", "/v/第十段.ts", "/v/第2段.ts",
        "/v/第三段.ts"},
       {"/v/第2段.ts", "/v/第三段.ts", "/v/第9段.ts", "/v/第十段.ts", "/v/第十一段.ts",
        "/v/第12段.ts"}},
      {{"/v/二〇二四年旅行.mp4", "/v/二〇二三年旅行.mp4", "/v/2023年冬天.mp4"},
       {"/v/2023年冬天.mp4", "/v/二〇二三年旅行.mp4", "/v/二〇二四年旅行.mp4"}},
      // A number sorts where the digit 0 would: after blanks and dots,
      // before letters and other Chinese characters.
      {{"/v/片段a.mp4", "/v/片段 1.mp4", "/v/片段二.mp4", "/v/片段.mp4", "/v/片段乙.mp4"},
       {"/v/片段 1.mp4", "/v/片段.mp4", "/v/片段二.mp4", "/v/片段a.mp4", "/v/片段乙.mp4"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Ordered(c.Given, SourceOrder(c.Given, TSourceSort::Name)), c.Expected);
}

TEST(SourceOrderTest, EqualKeysKeepTheGivenOrder) {
  // "a1" and "a01" are the same by name; two files of one second by time.
  const std::vector<std::string> names{"/x/a01.avi", "/y/a1.avi", "/x/a0.avi"};
  EXPECT_EQ(SourceOrder(names, TSourceSort::Name), (std::vector<std::size_t>{2, 0, 1}));
  const std::map<std::string, std::int64_t> times{{"p", 30}, {"q", 10}, {"r", 30}, {"s", -1}};
  const std::vector<std::string> paths{"p", "q", "r", "s"};
  int asked = 0;
  const auto order = SourceOrder(paths, TSourceSort::Time, [&](const std::string &path) {
    ++asked;
    return times.at(path);
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 0, 2}));
  EXPECT_EQ(asked, 4);
}

TEST(SourceOrderTest, RecordingTimeIsTheCreationTagElseTheModificationTime) {
  test::LoadSystemLibraries();
  test::TempDir dir;
  const std::string tagged = dir.file("tagged.mp4");
  test::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-c:v", "mpeg4",
                "-metadata", "creation_time=2021-03-04T05:06:07Z", tagged});
  const std::string plain = dir.file("plain.mp4");
  test::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-c:v", "mpeg4",
                plain});
  const std::string text = dir.file("notes.txt");
  std::ofstream(text) << "not media";
  // Modification times an hour apart, both later than the tag.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(plain, now - std::chrono::hours(1));
  fs::last_write_time(text, now);
  fs::last_write_time(tagged, now);

  EXPECT_EQ(RecordingTime(tagged), 1614834367);
  const std::int64_t plainTime = RecordingTime(plain);
  EXPECT_NEAR(static_cast<double>(RecordingTime(text) - plainTime), 3600.0, 1.0);
  EXPECT_EQ(RecordingTime(dir.file("missing.mp4")), -1);

  // The tag counts before any modification time.
  EXPECT_EQ(Ordered({text, plain, tagged}, SourceOrder({text, plain, tagged}, TSourceSort::Time)),
            (std::vector<std::string>{tagged, plain, text}));
}

}  // namespace
}  // namespace velmora
