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
  // Without the libraries the codecs they would pick go unnamed.
  EXPECT_EQ(OutputSummaryText(Chosen(0), nullptr),
            "将输出：AVI（DivX 5 320×240 4:3 25帧/秒 528kbps ｜ 默认编码 44.1kHz 立体声 128kbps）");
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
      {"cleared", TMergePlan{}, false}, {"cleared, then listed", clearedAndListed, false},
      {"chosen", Chosen(0), false},
      {"listed", listed, false},        {"boxes", retyped, false},
      {"passed over", passedOver, true}, {"wizard", wizard, true},
  };
  for (const auto &c : cases) EXPECT_EQ(SettingsDifferFromType(c.Plan), c.Differ) << c.What;
}

TEST(MergeStatusTextTest, StepTimeSoFarAndTimeLeft) {
  const struct {
    TMergeProgress Progress;
    const char *Expected;
  } cases[] = {
      {{TMergeStep::Converting, 2, 3, 0.25, 75}, "正在转换第 2/3 个文件　已用时间 1:15　剩余约 3:45"},
      {{TMergeStep::Converting, 1, 3, 0.0, 2}, "正在转换第 1/3 个文件　已用时间 0:02　剩余时间计算中"},
      {{TMergeStep::Paused, 1, 2, 0.3, 40}, "已暂停　已用时间 0:40"},
      {{TMergeStep::Encoding, 3, 3, 0.75, 3600}, "正在生成输出文件　已用时间 1:00:00　剩余约 20:00"},
  };
  for (const auto &c : cases) EXPECT_EQ(MergeStatusText(c.Progress), c.Expected);
  // The conversion is the first half of the whole, the final encode the second.
  EXPECT_DOUBLE_EQ(MergeShareDone(TMergeStep::Converting, 0.5, 0), 0.25);
  EXPECT_DOUBLE_EQ(MergeShareDone(TMergeStep::Joining, 1, 0), 0.5);
  EXPECT_DOUBLE_EQ(MergeShareDone(TMergeStep::Encoding, 1, 0.5), 0.75);
}

}  // namespace
}  // namespace velmora
