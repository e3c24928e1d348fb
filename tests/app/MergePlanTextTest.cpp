// The merge plan in the window: each source's line (what it is → what the
// merge does with it) as its row's hint, and the road with the output's
// estimated size under the list, kept current as the list and the choices
// change.
#include <gtest/gtest.h>

#include "FormFixture.h"
#include "app/MergePlanText.h"

namespace velmora {
namespace {

using test::FormFixture;

// A portrait phone clip: 1080x1920 as shown after a 90° turn, variable 30000/1001 fps, planned to
// be scaled into 320x240 with side bands, resampled from 48000 to 44100 Hz and changed to 25 fps.
TSourcePlan PhoneClip() {
  TSourcePlan source;
  source.Path = "/v/phone.mp4";
  TSourceMedia &m = source.Media;
  m.Container = "mov,mp4,m4a,3gp,3g2,mj2";
  m.DurationUs = 12300000;
  m.HasVideo = m.HasAudio = true;
  m.VideoCodec = "h264";
  m.Width = 1080;  // as shown, after the turn
  m.Height = 1920;
  m.Turn = {90, false};
  m.FrameRateNum = 30000;
  m.FrameRateDen = 1001;
  m.VariableFrameRate = true;
  m.AudioCodec = "aac";
  m.SampleRate = 48000;
  m.Channels = 2;
  source.Actions.Turn = m.Turn;
  source.Actions.Scale = TPictureScale{320, 240, TPictureBands::LeftAndRight};
  source.Actions.Resample = TSoundResample{48000, 44100, 2, 2};
  // 30000 / 1001.0 is about 29.97, the rate the expected lines print.
  source.Actions.FrameRate = TFrameRateChange{30000 / 1001.0, 25};
  return source;
}

// Each case pairs a plan with its full line: what the source is, an arrow, then the merge's
// actions joined by "；".
TEST(MergePlanText, EachSourceLineSaysWhatItIsAndWhatTheMergeDoes) {
  TSourcePlan silent;
  silent.Path = "/v/b.MKV";
  silent.Media.Container = "matroska,webm";
  silent.Media.HasVideo = true;
  silent.Media.VideoCodec = "mpeg4";
  silent.Media.Width = 720;
  silent.Media.Height = 576;
  // A 16:15 sample aspect on 720x576 gives 768x576 on screen, which the line shows as "显示 4:3".
  silent.Media.SampleAspectNum = 16;
  silent.Media.SampleAspectDen = 15;
  // A turn of 180° with the mirror flag set prints as both "旋转 180°" and "镜像" on the media side,
  // and as one "镜像并旋转 180°" action.
  silent.Media.Turn = {180, true};
  silent.Actions.Turn = silent.Media.Turn;
  silent.Actions.AddsSilence = true;
  // The fourth field set to true makes the scale print as "（拉伸）" instead of naming bands.
  silent.Actions.Scale = TPictureScale{320, 240, TPictureBands::None, true};
  TSourcePlan tone;
  tone.Path = "/v/tone.mpg";
  tone.Media.Container = "mpeg";
  tone.Media.HasAudio = true;
  tone.Media.AudioCodec = "mp2";
  tone.Media.SampleRate = 44100;
  tone.Media.Channels = 6;
  // 2000000 µs prints as "2 秒", with no decimal for a whole second.
  tone.Media.DurationUs = 2000000;
  tone.Actions.AddsBlack = true;
  tone.Actions.Resample = TSoundResample{44100, 44100, 6, 2};
  // `plain` and `copied` keep tone's media with every action cleared: no action prints "仅重新编码",
  // and `Copied` alone prints "原样复制".
  TSourcePlan plain = tone;
  plain.Actions = {};
  TSourcePlan copied = tone;
  copied.Actions = {};
  copied.Actions.Copied = true;
  // Phones' HDR clips, of either transfer, come out of the standard range.
  TSourcePlan hlg = PhoneClip(), pq = PhoneClip();
  // The HDR kind is set on both the media and the action, and the action prints "HDR（HLG）→ 转为 SDR"
  // after the other actions.
  hlg.Media.Hdr = hlg.Actions.ToStandardRange = THdrKind::Hlg;
  pq.Media.Hdr = pq.Actions.ToStandardRange = THdrKind::Pq;
  // With scale, resample and frame-rate change removed, pq's actions list only the turn and the
  // HDR conversion.
  pq.Actions.Scale.reset();
  pq.Actions.Resample.reset();
  pq.Actions.FrameRate.reset();
  TSourcePlan broken;
  broken.Path = "/v/junk.avi";
  // A plan with an error prints only "无法打开：" followed by the error, with no media description.
  broken.Error = "/v/junk.avi: Unknown format";

  const std::pair<TSourcePlan, std::string> cases[] = {
      {PhoneClip(),
       "MP4，H.264 1080x1920（显示 9:16），旋转 90°，29.97 帧/秒（可变），AAC 48000 Hz 2 声道，"
       "12.3 秒 → 缩放到 320x240，左右加黑边；旋转 90°；重采样 48000 → 44100 Hz；帧率 29.97 → 25"},
      {silent,
       "MKV，MPEG-4 720x576（显示 4:3），旋转 180°，镜像，无声音 → 缩放到 320x240（拉伸）；"
       "镜像并旋转 180°；加入静音"},
      {hlg,
       "MP4，H.264 1080x1920（显示 9:16），旋转 90°，29.97 帧/秒（可变），AAC 48000 Hz 2 声道，"
       "12.3 秒 → 缩放到 320x240，左右加黑边；旋转 90°；重采样 48000 → 44100 Hz；帧率 29.97 → "
       "25；HDR（HLG）→ 转为 SDR"},
      {pq,
       "MP4，H.264 1080x1920（显示 9:16），旋转 90°，29.97 帧/秒（可变），AAC 48000 Hz 2 声道，"
       "12.3 秒 → 旋转 90°；HDR（PQ）→ 转为 SDR"},
      {tone, "MPEG-PS，无画面，MP2 44100 Hz 6 声道，2 秒 → 加入黑画面；声道 6 → 2"},
      {plain, "MPEG-PS，无画面，MP2 44100 Hz 6 声道，2 秒 → 仅重新编码"},
      {copied, "MPEG-PS，无画面，MP2 44100 Hz 6 声道，2 秒 → 原样复制"},
      {broken, "无法打开：/v/junk.avi: Unknown format"},
  };
  for (const auto &[source, text] : cases) EXPECT_EQ(SourcePlanText(source), text);
}

// Each road prints its reason and then the estimated size; a refused copy prints only the refusal.
TEST(MergePlanText, TheRoadLineSaysWhyAndAboutHowLargeTheOutputWillBe) {
  TMergePlanReport report;
  report.Sources = {PhoneClip()};
  // 12900000 bytes divided by 1048576 is about 12.30, hence "约 12.3 MB".
  report.EstimatedBytes = 12900000;
  const std::string mismatch =
      "source 2 (b.mp4) differs from the first in stream 0's codec: hevc, not h264";
  // The copy request, the mismatch text and an optional road pick the line. None gives the
  // intermediates text and Only with no mismatch gives direct copy. OrReencode with a mismatch
  // falls back and quotes it, and Only with a mismatch refuses.
  const std::pair<TPlanRoad, std::string> cases[] = {
      {ChooseRoad(TCopyRequest::None, ""),
       "合并方式：各文件先转换为同一格式的中间文件，再拼接并编码为输出格式；预计输出大小：约 12.3 MB"},
      {ChooseRoad(TCopyRequest::Only, ""),
       "合并方式：直接复制数据流，不重新编码（各文件的数据流参数相同）；预计输出大小：约 12.3 MB"},
      {ChooseRoad(TCopyRequest::OrReencode, mismatch),
       "合并方式：先转换为中间文件再合并编码（无法直接复制：" + mismatch +
           "）；预计输出大小：约 12.3 MB"},
      {ChooseRoad(TCopyRequest::Only, mismatch), "无法不重新编码而合并：" + mismatch},
      {ChooseRoad(TCopyRequest::None, "", TMergeRoad::OnePass),
       "合并方式：各文件只解码一次，直接编码为输出格式（一次编码，不生成临时文件）；预计输出大小：约 "
       "12.3 MB"},
      {ChooseRoad(TCopyRequest::OrReencode, mismatch, TMergeRoad::OnePass),
       "合并方式：一次编码，不生成临时文件（无法直接复制：" + mismatch +
           "）；预计输出大小：约 12.3 MB"},
  };
  for (const auto &[road, text] : cases) {
    report.Road = road;
    EXPECT_EQ(MergeRoadText(report), text);
  }
  // A default road prints the same text as the intermediates road; an estimate of -1 prints "未知".
  report.Road = {};
  report.EstimatedBytes = -1;
  EXPECT_EQ(MergeRoadText(report),
            "合并方式：各文件先转换为同一格式的中间文件，再拼接并编码为输出格式；预计输出大小：未知");
  // An empty report prints nothing, as the label shows before any source is added.
  EXPECT_EQ(MergeRoadText({}), "");
}

class WindowPlanTest : public FormFixture {};

TEST_F(WindowPlanTest, RowsShowTheirLineOfThePlanAndTheListTheRoadAndSize) {
  EXPECT_EQ(form->lblMergePlan.Caption, "");
  Add(Source("a.mpg"));
  Add(CopySource(sourceFolder + "/b.mpg", true));
  ASSERT_EQ(form->AdvListView1.RowCount(), 2);
  const std::string line =
      "MPEG-PS，MPEG-1 64x48（显示 4:3），25 帧/秒（恒定），MP2 44100 Hz 1 声道，";
  // Both rows share the media text and differ only in duration, 0.5 s and 1.5 s.
  EXPECT_EQ(form->AdvListView1.Rows[0].Hint, line + "0.5 秒 → 缩放到 320x240；声道 1 → 2");
  EXPECT_EQ(form->AdvListView1.Rows[1].Hint, line + "1.5 秒 → 缩放到 320x240；声道 1 → 2");
  // 528 + 128 kbit/s over the 2.02 s the two program streams last.
  EXPECT_EQ(form->lblMergePlan.Caption,
            "合并方式：各文件先转换为同一格式的中间文件，再拼接并编码为输出格式；预计输出大小：约 "
            "162 KB");
  // The one-pass box chooses the road the merge takes and the line says it;
  // the rows name no intermediate format while no intermediate is made.
  const auto intermediateFormats = [&] {
    // Each row's intermediate-format column, in row order.
    std::vector<std::string> formats;
    for (const TListRow &row : form->AdvListView1.Rows)
      formats.push_back(row.Columns[kColIntermediateFormat]);
    return formats;
  };
  const std::vector<std::string> intermediates = intermediateFormats();
  EXPECT_EQ(intermediates.front(), "MPG");
  // Ticking one-pass switches the plan's road at once, and the rows' intermediate format becomes
  // "无".
  form->chkOnePassClick(true);
  EXPECT_EQ(form->MergePlan().Road, TMergeRoad::OnePass);
  EXPECT_EQ(form->lblMergePlan.Caption,
            "合并方式：各文件只解码一次，直接编码为输出格式（一次编码，不生成临时文件）；预计输出大小：约 "
            "162 KB");
  EXPECT_EQ(intermediateFormats(), std::vector<std::string>(intermediates.size(), "无"));
  // Unticking restores the formats the rows showed before.
  form->chkOnePassClick(false);
  EXPECT_EQ(form->MergePlan().Road, TMergeRoad::Intermediates);
  EXPECT_EQ(intermediateFormats(), intermediates);

  // A wide frame: bands beside the 4:3 pictures; a moved row keeps its line.
  const std::vector<std::string> &sizes = form->suiComboBox10.Items;
  const auto wide = std::find(sizes.begin(), sizes.end(), "1280*720");
  ASSERT_NE(wide, sizes.end());
  form->SelectItem(form->suiComboBox10, static_cast<int>(wide - sizes.begin()));
  form->suiComboBox10Change();
  // Moving row 1 up puts b (1.5 s) first, and its hint moves with it.
  form->SelectRow(1);
  form->Button10Click();
  EXPECT_EQ(form->AdvListView1.Rows[0].Hint,
            line + "1.5 秒 → 缩放到 1280x720，左右加黑边；声道 1 → 2");
  // The selection follows the moved row, so removing it leaves a (0.5 s) as row 0.
  form->btnRemoveClick();
  EXPECT_EQ(form->AdvListView1.Rows[0].Hint,
            line + "0.5 秒 → 缩放到 1280x720，左右加黑边；声道 1 → 2");
}

}  // namespace
}  // namespace velmora
