// What the merge will write, in the user's words, and whether earlier
// choices decide it; the status text of a running merge.
#include <gtest/gtest.h>

#include "app/MergeStatusText.h"
#include "app/OutputSummary.h"
#include "merge/PresetChoice.h"

namespace velmora {
namespace {

// What a library would pick: enough of it for the containers used here.
TContainerCodecs FakeDefaults(const std::string &, const std::string &extension) {
  if (extension == ".mp4") return {"mpeg4", "aac"};
  if (extension == ".mp3") return {"", "libmp3lame"};
  if (extension == ".avi") return {"mpeg4", "libmp3lame"};
  return {};
}

TMergePlan Chosen(int preset) {
  TMergePlan plan;
  ChoosePreset(plan, preset);
  return plan;
}

TEST(OutputSummaryTest, SaysWhatTheFinalEncodeWrites) {
  TMergePlan h264 = Chosen(5);
  h264.Quality = {"2000 kbps(高质量)", "音频质量好", "25.00", "宽屏视频16:9模式", "1280*720"};
  TMergePlan mp3 = Chosen(35);
  TMergePlan dvd = Chosen(9);
  TMergePlan effects = Chosen(0);
  effects.Settings.VideoFilters = "hflip,negate";
  effects.Settings.AudioVolume = "512";
  effects.Quality.FrameRate = "保持原帧速率";
  effects.Quality.FrameSize = "保持原分辨率";
  const struct {
    const TMergePlan &Plan;
    const char *Expected;
  } cases[] = {
      {h264, "将输出：MP4（H.264 1280×720 16:9 25帧/秒 2000kbps ｜ AAC 44.1kHz 立体声 128kbps）"},
      // An audio type has no video part; the codec is the library's choice,
      // rate and channels the source's.
      {mp3, "将输出：MP3（MP3 原采样率 原声道）"},
      // A disc target fixes the codecs and the sample rate.
      {dvd, "将输出：MPG（MPEG-2 720×576 4:3 25帧/秒 1200kbps ｜ AC-3 48kHz 立体声 128kbps）"},
      {effects, "将输出：AVI（DivX 5 原分辨率 4:3 原帧率 528kbps 水平翻转、负片 ｜ MP3 44.1kHz "
                "立体声 128kbps 音量200%）"},
  };
  for (const auto &c : cases) EXPECT_EQ(OutputSummaryText(c.Plan, FakeDefaults), c.Expected);
  // Without the libraries the line says that they choose, and never names
  // a codec that nobody chose.
  EXPECT_EQ(OutputSummaryText(Chosen(0), nullptr),
            "将输出：AVI（DivX 5 320×240 4:3 25帧/秒 528kbps ｜ 由编码库决定 44.1kHz 立体声 128kbps）");
  EXPECT_EQ(OutputSummaryText(Chosen(0), [](const std::string &, const std::string &) {
              return TContainerCodecs{};
            }),
            "将输出：AVI（DivX 5 320×240 4:3 25帧/秒 528kbps ｜ 由编码库决定 44.1kHz 立体声 128kbps）");
}

TEST(OutputSummaryTest, SettingsDifferFromTheTypeOnlyWhenEarlierChoicesDecide) {
  TMergePlan passedOver = Chosen(34);  // MJPEG, then AVI: its codec stays
  ChoosePreset(passedOver, 0);
  TMergePlan wizard = Chosen(0);
  wizard.Settings.VideoFilters = "hflip";
  TMergePlan listed = Chosen(5);
  listed.Settings.AudioVolume = "256";  // what adding a file writes
  TMergePlan clearedAndListed;
  clearedAndListed.Settings.AudioVolume = "256";
  TMergePlan retyped = Chosen(5);
  retyped.Quality.FrameSize = "320*240";  // the boxes are the user's own choice
  const struct {
    const char *What;
    const TMergePlan Plan;
    bool Differ;
  } cases[] = {
      // Settings emptied without the type's own put back are not its
      // default (the AVI type's is DivX 5, not the library's MPEG-4).
      {"emptied", TMergePlan{}, true}, {"emptied, then listed", clearedAndListed, true},
      {"chosen", Chosen(0), false},
      {"listed", listed, false},        {"boxes", retyped, false},
      {"passed over", passedOver, true}, {"wizard", wizard, true},
  };
  for (const auto &c : cases) EXPECT_EQ(SettingsDifferFromType(c.Plan), c.Differ) << c.What;
}

TEST(MergeStatusTextTest, StepTimeSoFarAndTimeLeftFromTheMergesRecord) {
  using K = TMergeStepKind;
  const auto record = [](int step, int steps, K kind, int source, bool paused, double elapsed,
                         double left) {
    TMergeProgressRecord r;
    r.Step = step;
    r.Steps = steps;
    r.Kind = kind;
    r.Source = source;
    r.Paused = paused;
    r.ElapsedSeconds = elapsed;
    r.LeftSeconds = left;
    return r;
  };
  const struct {
    TMergeProgressRecord Progress;
    const char *Expected;
  } cases[] = {
      {record(2, 5, K::ConvertSource, 1, false, 75, 225),
       "第 2/5 步：正在转换第 2 个文件　已用时间 1:15　剩余约 3:45"},
      {record(1, 5, K::ConvertSource, 0, false, 2, -1),
       "第 1/5 步：正在转换第 1 个文件　已用时间 0:02　剩余时间计算中"},
      {record(2, 3, K::EncodeSource, 1, true, 40, 12), "已暂停（第 2/3 步）　已用时间 0:40"},
      {record(4, 5, K::Join, -1, false, 60, 30), "第 4/5 步：正在合并转换后的文件　已用时间 1:00　剩余约 0:30"},
      {record(5, 5, K::EncodeOutput, -1, false, 3600, 1200),
       "第 5/5 步：正在生成输出文件　已用时间 1:00:00　剩余约 20:00"},
      {record(3, 3, K::CopySource, 2, false, 1, 0.4), "第 3/3 步：正在复制第 3 个文件　已用时间 0:01　剩余约 0:00"},
  };
  for (const auto &c : cases) EXPECT_EQ(MergeStatusText(c.Progress), c.Expected);
}

}  // namespace
}  // namespace velmora
