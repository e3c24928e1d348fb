/*
 * Turns a merge plan report into display text: for each source, what the file is and what the
 * merge will do to it, plus one line for the merge's road with its time and size estimates. Each
 * helper builds a single clause, and the exported functions join them, facts with "，" and actions
 * with "；".
 */
#include "app/MergePlanText.h"

#include <vector>

#include "app/PlanActionWords.h"
#include "app/PlanNotation.h"
#include "app/SmartPartWords.h"

namespace velmora {

namespace {

// Words passed to TurnText, ResampleText and FrameRateText; TurnFact uses only the Turn word.
const TPlanWords kWords = {"旋转 ", "镜像", "镜像并", "重采样 ", "声道 ", "帧率 ", " → ", "，"};

// How a player turns the picture (as the source is).
std::string TurnFact(const TDisplayTurn &turn) {
  return Joined({turn.Degrees ? kWords.Turn + DegreesText(turn.Degrees) : "",
                 turn.Mirrored ? "镜像" : ""},
                "，");
}

std::string VideoFacts(const TSourceMedia &media) {
  // Without video, the codec, size, aspect and rate are all skipped.
  if (!media.HasVideo) return "无画面";
  std::string picture = CodecWord(media.VideoCodec);
  if (media.Width > 0) picture += " " + SizeText(media.Width, media.Height);
  if (const std::string aspect = AspectWord(media); !aspect.empty())
    picture += "（显示 " + aspect + "）";
  const double rate = FramesPerSecond(media);
  std::string rateText;
  // The rate appears only when above 0, with two decimals, marked variable or constant by
  // VariableFrameRate.
  if (rate > 0)
    rateText = NumberWord(rate, 2) + " 帧/秒" + (media.VariableFrameRate ? "（可变）" : "（恒定）");
  return Joined({picture, TurnFact(media.Turn), rateText}, "，");
}

std::string AudioFacts(const TSourceMedia &media) {
  if (!media.HasAudio) return "无声音";
  return CodecWord(media.AudioCodec) + " " + std::to_string(media.SampleRate) + " Hz " +
         std::to_string(media.Channels) + " 声道";
}

std::string ScaleText(const TPictureScale &scale) {
  std::string text = "缩放到 " + SizeText(scale.Width, scale.Height);
  // Stretching wins over bands: a stretched scale never mentions black bands, whatever Bands
  // holds.
  if (scale.Stretched) return text + "（拉伸）";
  if (scale.Bands == TPictureBands::LeftAndRight) return text + "，左右加黑边";
  if (scale.Bands == TPictureBands::TopAndBottom) return text + "，上下加黑边";
  return text;
}

std::string RoadText(const TPlanRoad &road) {
  // When no copy-only road is possible, the mismatch is the whole text and Reason is ignored.
  if (!road.Possible) return "无法不重新编码而合并：" + road.Mismatch;
  switch (road.Reason) {
    case TRoadReason::StreamsMatch:
      return "合并方式：直接复制数据流，不重新编码（各文件的数据流参数相同）";
    case TRoadReason::SmartJoin:
      return "合并方式：智能合并（占时长最多的文件直接复制，其他文件编码为与它们一致）";
    case TRoadReason::SmartFallsBack:
      return "合并方式：一次编码（无法智能合并：" + road.Mismatch + "）";
    case TRoadReason::StreamsDiffer:
      // Differing streams are described by the road chosen: one pass, or intermediates first.
      if (road.Road == TMergeRoad::OnePass)
        return "合并方式：一次编码，不生成临时文件（无法直接复制：" + road.Mismatch + "）";
      return "合并方式：先转换为中间文件再合并编码（无法直接复制：" + road.Mismatch + "）";
    default:
      if (road.Road == TMergeRoad::OnePass)
        return "合并方式：各文件只解码一次，直接编码为输出格式（一次编码，不生成临时文件）";
      return "合并方式：各文件先转换为同一格式的中间文件，再拼接并编码为输出格式";
  }
}

// "HDR（HLG）→ 转为 SDR"; empty for pictures of the standard range.
std::string StandardRangeText(THdrKind hdr) {
  if (hdr == THdrKind::None) return {};
  return std::string("HDR（") + HdrName(hdr) + "）→ 转为 SDR";
}

}  // namespace

std::string SourceFactsText(const TSourcePlan &source) {
  const TSourceMedia &media = source.Media;
  // Durations are microseconds divided by 1e6 and shown with one decimal. A duration of 0 or less
  // drops the clause, and SeemsCutShort adds where the data ends.
  return Joined({ContainerWord(source.Path, media.Container), VideoFacts(media), AudioFacts(media),
                 media.DurationUs > 0 ? NumberWord(media.DurationUs / 1e6, 1) + " 秒" : "",
                 SeemsCutShort(media) ? "文件可能不完整：数据只到约 " +
                                            NumberWord(media.DataEndsUs / 1e6, 1) + " 秒"
                                      : ""},
                "，");
}

std::string SourceActionsText(const TSourceActions &actions) {
  // A smart part's own text replaces all other actions, and a copied source is described as copied
  // as-is.
  if (actions.Smart) return SmartPartText(*actions.Smart);
  if (actions.Copied) return "原样复制";
  const std::string text =
      Joined({actions.Scale ? ScaleText(*actions.Scale) : "", TurnText(actions.Turn, kWords),
              actions.AddsBlack ? "加入黑画面" : "", actions.AddsSilence ? "加入静音" : "",
              actions.Resample ? ResampleText(*actions.Resample, kWords) : "",
              actions.FrameRate ? FrameRateText(*actions.FrameRate, kWords) : "",
              StandardRangeText(actions.ToStandardRange)},
             "；");
  // With no action at all, the source is only re-encoded.
  return text.empty() ? "仅重新编码" : text;
}

std::string SourcePlanText(const TSourcePlan &source) {
  if (!source.Error.empty()) return "无法打开：" + source.Error;
  return SourceFactsText(source) + " → " + SourceActionsText(source.Actions);
}

std::string MergeRoadText(const TMergePlanReport &report) {
  if (report.Sources.empty()) return {};
  const std::string road = RoadText(report.Road);
  // An impossible road ends the line, so estimates are shown only for a road that can run.
  if (!report.Road.Possible) return road;
  // Negative estimates mean unknown: the time clause is left out, while the size reads as unknown.
  const std::string time = report.EstimatedSeconds >= 0
                               ? "；预计用时：约 " + ClockWord(report.EstimatedSeconds)
                               : "";
  return road + time + "；预计输出大小：" +
         (report.EstimatedBytes >= 0 ? "约 " + SizeWord(report.EstimatedBytes) : "未知");
}

}  // namespace velmora
