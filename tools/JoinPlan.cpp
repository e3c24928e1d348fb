/*
 * Turns a merge plan report into what velmora-join prints for --plan: a table padded by terminal
 * width, followed by a road line and a size line, or a single-line JSON object. Both forms share
 * the same helpers. SourceFactsLine says what a source is, SourceActionsLine what the merge does
 * to it, and Reason and RoadWord name the road. The JSON form adds each source's actions as
 * structured objects. A source whose Error is non-empty gets its error in place of facts and
 * actions.
 */
#include "tools/JoinPlan.h"

#include <algorithm>
#include <vector>

#include "app/PlanActionWords.h"
#include "app/PlanNotation.h"
#include "app/SmartPartWords.h"
#include "media/JsonText.h"
#include "tools/JoinProgress.h"

namespace velmora {

namespace {

constexpr const char *kColumnGap = "  ";
constexpr const char *kNoAction = "-";
// Word pieces handed to TurnText, ResampleText and FrameRateText for their wording in the actions
// line.
const TPlanWords kWords = {"turn ", "mirror", "mirror and ", "resample ",
                           "channels ", "frame rate ", " -> ", ", "};

// Each fact that does not apply becomes an empty string in the list given to Joined.
std::string VideoFacts(const TSourceMedia &media) {
  if (!media.HasVideo) return "no picture";
  std::string picture = CodecWord(media.VideoCodec);
  // The size is shown only when Width is positive; Height is not checked on its own.
  if (media.Width > 0) picture += " " + SizeText(media.Width, media.Height);
  if (const std::string aspect = AspectWord(media); !aspect.empty())
    picture += " (shown " + aspect + ")";
  const double rate = FramesPerSecond(media);
  // The turn is shown when Degrees is nonzero; the rate only when positive, marked variable or
  // constant.
  return Joined({picture, media.Turn.Degrees ? "turned " + DegreesText(media.Turn.Degrees) : "",
                 media.Turn.Mirrored ? "mirrored" : "",
                 rate > 0 ? NumberWord(rate, 2) + " fps" +
                                (media.VariableFrameRate ? " (variable)" : " (constant)")
                          : ""},
                ", ");
}

std::string AudioFacts(const TSourceMedia &media) {
  if (!media.HasAudio) return "no sound";
  return CodecWord(media.AudioCodec) + " " + std::to_string(media.SampleRate) + " Hz " +
         std::to_string(media.Channels) + " ch";
}

// Any other bands value gives nullptr, so ScaleText adds no bands part and the JSON writes null.
const char *BandsName(TPictureBands bands) {
  switch (bands) {
    case TPictureBands::LeftAndRight: return "left and right";
    case TPictureBands::TopAndBottom: return "top and bottom";
    default: return nullptr;
  }
}

std::string ScaleText(const TPictureScale &scale) {
  const std::string text = "scale to " + SizeText(scale.Width, scale.Height);
  // Stretched takes precedence: a scale that is both stretched and banded shows only "stretched".
  if (scale.Stretched) return text + ", stretched";
  if (const char *bands = BandsName(scale.Bands)) return text + ", bands " + bands;
  return text;
}

// The two failure reasons append the planner's Mismatch text; any other reason is worded from the
// road itself.
std::string Reason(const TPlanRoad &road) {
  switch (road.Reason) {
    case TRoadReason::StreamsMatch:
      return "every source has the same streams with the same parameters: joined without "
             "re-encoding";
    case TRoadReason::StreamsDiffer:
      return "cannot join without re-encoding: " + road.Mismatch;
    case TRoadReason::SmartJoin:
      return "the sources that hold most of the merge are copied, the others encoded to match "
             "them";
    case TRoadReason::SmartFallsBack:
      return "cannot join smartly: " + road.Mismatch + "; one pass instead";
    default:
      // In the default case, every road other than OnePass gets the intermediates wording.
      if (road.Road == TMergeRoad::OnePass)
        return "each source is decoded once and encoded straight into the output, without "
               "intermediates";
      return "each source is converted to an intermediate of one format, and the joined "
             "intermediates are encoded into the output";
  }
}

std::string RoadName(const TPlanRoad &road) {
  if (!road.Possible) return "none";
  return RoadWord(road.Road, ' ');
}

// Prints nothing when no road is possible; a negative estimate means unknown. For example,
// EstimatedSeconds 90 and EstimatedBytes -1 give the time line, then "estimated size: unknown". A
// negative time drops the time line.
std::string SizeLine(const TMergePlanReport &report) {
  if (!report.Road.Possible) return {};
  if (report.EstimatedSeconds >= 0) {
    const std::string time = "estimated time: about " + ClockWord(report.EstimatedSeconds) + "\n";
    if (report.EstimatedBytes < 0) return time + "estimated size: unknown\n";
    return time + "estimated size: about " + SizeWord(report.EstimatedBytes) + "\n";
  }
  if (report.EstimatedBytes < 0) return "estimated size: unknown\n";
  return "estimated size: about " + SizeWord(report.EstimatedBytes) + "\n";
}

// Columns a text takes on a terminal: wide East Asian characters two.
std::size_t DisplayWidth(const std::string &text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps only the lead byte's payload bits; for a three-byte lead the mask is 0x3F >> 2, which
    // is 0x0F.
    unsigned code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // Each continuation byte adds six bits; the loop stops at the end of the text.
    for (int k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // Code points in these ranges take two columns. For example, U+3042 falls in 0x2E80–0xA4CF and
    // counts 2, while U+00E9 counts 1.
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
    width += wide ? 2 : 1;
    i += length;
  }
  return width;
}

std::string Padded(const std::string &text, std::size_t width) {
  // min keeps the subtraction from wrapping when the text is already wider: width 3 and a 5-column
  // text add no spaces.
  return text + std::string(width - std::min(width, DisplayWidth(text)), ' ');
}

std::string FileName(const std::string &path) {
  // With no '/', find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is kept.
  return PrintableText(path.substr(path.find_last_of('/') + 1));
}

// ---- JSON ---------------------------------------------------------------------------

std::string Field(const std::string &name, const std::string &value) {
  // The name goes in as given; the value must already be JSON text such as a quoted string, number
  // or null.
  return "\"" + name + "\": " + value;
}

std::string Text(const std::string &text) { return JsonString(text); }

// A null pointer becomes JSON null, not a string.
std::string TextOrNull(const char *text) { return text ? JsonString(text) : "null"; }

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Object(const std::vector<std::string> &fields) {
  return "{" + Joined(fields, ", ") + "}";
}

std::string SecondsOrNull(std::int64_t us) {
  // Zero or negative becomes null; for example, 1500000 µs is written as NumberWord(1.5, 3).
  return us > 0 ? NumberWord(static_cast<double>(us) / 1e6, 3) : "null";
}

std::string RateOrNull(int bitsPerSecond) {
  // A rate of zero or less means unknown and is written as null.
  return bitsPerSecond > 0 ? std::to_string(bitsPerSecond) : "null";
}

std::string VideoJson(const TSourceMedia &media) {
  if (!media.HasVideo) return "null";
  const double rate = FramesPerSecond(media);
  return Object({Field("codec", Text(media.VideoCodec)),
                 Field("width", std::to_string(media.Width)),
                 Field("height", std::to_string(media.Height)),
                 Field("aspect", AspectWord(media).empty() ? "null" : Text(AspectWord(media))),
                 Field("rotation", std::to_string(media.Turn.Degrees)),
                 Field("mirrored", Bool(media.Turn.Mirrored)),
                 Field("frame_rate", rate > 0 ? NumberWord(rate, 3) : "null"),
                 Field("variable_frame_rate", Bool(media.VariableFrameRate))});
}

std::string AudioJson(const TSourceMedia &media) {
  if (!media.HasAudio) return "null";
  return Object({Field("codec", Text(media.AudioCodec)),
                 Field("sample_rate", std::to_string(media.SampleRate)),
                 Field("channels", std::to_string(media.Channels))});
}

std::string Action(const char *name, std::vector<std::string> fields = {}) {
  // The "action" field always comes first in each object.
  fields.insert(fields.begin(), Field("action", Text(name)));
  return Object(fields);
}

std::string ActionsJson(const TSourceActions &a) {
  std::vector<std::string> actions;
  // A smart source can yield two entries: "copy" when its pictures are copied, then "encode sound"
  // when it also has a reason. An encoded smart source yields "encode" with its reason.
  if (a.Smart && a.Smart->Copied) actions.push_back(Action("copy"));
  if (a.Smart && a.Smart->Reason != TSmartReason::None)
    actions.push_back(Action(a.Smart->Copied ? "encode sound" : "encode",
                             {Field("reason", Text(SmartReasonName(a.Smart->Reason)))}));
  // A non-smart source copied as is also yields "copy"; later entries follow in a fixed order.
  if (a.Copied) actions.push_back(Action("copy"));
  if (a.Scale)
    actions.push_back(Action("scale", {Field("width", std::to_string(a.Scale->Width)),
                                       Field("height", std::to_string(a.Scale->Height)),
                                       Field("bands", TextOrNull(BandsName(a.Scale->Bands))),
                                       Field("stretched", Bool(a.Scale->Stretched))}));
  if (a.Turn.Turns())
    actions.push_back(Action("turn", {Field("degrees", std::to_string(a.Turn.Degrees)),
                                      Field("mirrored", Bool(a.Turn.Mirrored))}));
  if (a.AddsBlack) actions.push_back(Action("add black pictures"));
  if (a.AddsSilence) actions.push_back(Action("add silence"));
  if (a.Resample)
    actions.push_back(
        Action("resample", {Field("from_rate", std::to_string(a.Resample->FromRate)),
                            Field("to_rate", std::to_string(a.Resample->ToRate)),
                            Field("from_channels", std::to_string(a.Resample->FromChannels)),
                            Field("to_channels", std::to_string(a.Resample->ToChannels))}));
  if (a.FrameRate)
    actions.push_back(Action("frame rate", {Field("from", NumberWord(a.FrameRate->From, 3)),
                                            Field("to", NumberWord(a.FrameRate->To, 3))}));
  if (a.ToStandardRange != THdrKind::None)
    actions.push_back(Action("to standard range", {Field("from", Text(HdrName(a.ToStandardRange)))}));
  return "[" + Joined(actions, ", ") + "]";
}

std::string SourceJson(const TSourcePlan &source, std::size_t index) {
  // Only a source that opened without error gets its container, media, duration and text lines;
  // the others get null there.
  const bool known = source.Error.empty();
  const TSourceMedia &media = source.Media;
  return Object({
      Field("index", std::to_string(index + 1)),
      Field("path", Text(source.Path)),
      Field("error", known ? "null" : Text(source.Error)),
      Field("container", known ? Text(ContainerWord(source.Path, media.Container)) : "null"),
      Field("video", known ? VideoJson(media) : "null"),
      Field("audio", known ? AudioJson(media) : "null"),
      Field("duration", known ? SecondsOrNull(media.DurationUs) : "null"),
      // Where the data of a copy cut short ends by its index.
      Field("data_ends", known && SeemsCutShort(media) ? SecondsOrNull(media.DataEndsUs) : "null"),
      Field("is", known ? Text(SourceFactsLine(source)) : "null"),
      Field("does", known ? Text(SourceActionsLine(source.Actions)) : "null"),
      Field("actions", ActionsJson(source.Actions)),
      // On the smart road: whether its pictures are copied or encoded, and why.
      Field("road", !source.Actions.Smart ? "null"
                    : Text(source.Actions.Smart->Copied ? "copy" : "encode")),
      Field("reason", !source.Actions.Smart || source.Actions.Smart->Reason == TSmartReason::None
                          ? "null"
                          : Text(SmartReasonName(source.Actions.Smart->Reason))),
  });
}

}  // namespace

// Duration appears only when positive, at one decimal: 12345678 µs gives "12.3 s". The cut-short
// note appears only when SeemsCutShort holds.
std::string SourceFactsLine(const TSourcePlan &source) {
  const TSourceMedia &media = source.Media;
  return Joined({ContainerWord(source.Path, media.Container), VideoFacts(media), AudioFacts(media),
                 media.DurationUs > 0 ? NumberWord(media.DurationUs / 1e6, 1) + " s" : "",
                 SeemsCutShort(media) ? "cut short? its data ends at " +
                                            NumberWord(media.DataEndsUs / 1e6, 1) + " s"
                                      : ""},
                ", ");
}

std::string SourceActionsLine(const TSourceActions &actions) {
  // A smart source's line is only its smart part, and a copied source's is fixed; neither lists
  // scale, turn or the other actions.
  if (actions.Smart) return SmartPartText(*actions.Smart);
  if (actions.Copied) return "copy as is";
  const std::string text =
      Joined({actions.Scale ? ScaleText(*actions.Scale) : "", TurnText(actions.Turn, kWords),
              actions.AddsBlack ? "add black pictures" : "",
              actions.AddsSilence ? "add silence" : "",
              actions.Resample ? ResampleText(*actions.Resample, kWords) : "",
              actions.FrameRate ? FrameRateText(*actions.FrameRate, kWords) : "",
              actions.ToStandardRange != THdrKind::None
                  ? std::string("HDR (") + HdrName(actions.ToStandardRange) + ") -> SDR"
                  : ""},
             "; ");
  // When no action applies, the source is still encoded, so it says so rather than leaving the
  // cell blank.
  return text.empty() ? "re-encode only" : text;
}

std::string RoadLine(const TPlanRoad &road) {
  return "road: " + RoadName(road) + " (" + Reason(road) + ")";
}

std::string PlanTable(const TMergePlanReport &report) {
  // The header row is measured like the others, so each column is at least as wide as its title.
  std::vector<std::vector<std::string>> rows = {{"#", "file", "what it is", "what will be done"}};
  for (std::size_t i = 0; i < report.Sources.size(); ++i) {
    const TSourcePlan &source = report.Sources[i];
    const bool known = source.Error.empty();
    // A source that cannot be opened shows its error under "what it is" and "-" as its action.
    rows.push_back({std::to_string(i + 1), FileName(source.Path),
                    known ? SourceFactsLine(source) : "cannot be opened: " + source.Error,
                    known ? SourceActionsLine(source.Actions) : kNoAction});
  }
  // Every column but the last as wide as its widest entry.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  // The last column is left out, so a long actions text widens no other column.
  for (const auto &row : rows)
    for (std::size_t c = 0; c + 1 < row.size(); ++c)
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  std::string table;
  for (const auto &row : rows) {
    std::string line;
    // Each column but the last is padded to its width plus a two-space gap; the last is printed as
    // is.
    for (std::size_t c = 0; c + 1 < row.size(); ++c) line += Padded(row[c], widths[c]) + kColumnGap;
    table += line + row.back() + "\n";
  }
  // RoadLine has no newline of its own, so one is added; SizeLine brings its own or is empty.
  return table + RoadLine(report.Road) + "\n" + SizeLine(report);
}

std::string PlanJson(const TMergePlanReport &report, int status, const std::string &message) {
  const TPlanRoad &road = report.Road;
  // A command line refused before the plan was made has none.
  const bool made = !report.Sources.empty();
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < report.Sources.size(); ++i)
    sources.push_back(SourceJson(report.Sources[i], i));
  return Object({
      Field("status", std::to_string(status)),
      Field("road", !made || !road.Possible              ? "null"
                                                          : Text(RoadWord(road.Road, '-'))),
      Field("reason", made ? Text(Reason(road)) : "null"),
      Field("duration", SecondsOrNull(report.DurationUs)),
      Field("video_bit_rate", RateOrNull(report.VideoBitRate)),
      Field("audio_bit_rate", RateOrNull(report.AudioBitRate)),
      Field("estimated_seconds",
            report.EstimatedSeconds >= 0 ? NumberWord(report.EstimatedSeconds, 1) : "null"),
      Field("estimated_size",
            report.EstimatedBytes >= 0 ? std::to_string(report.EstimatedBytes) : "null"),
      Field("message", message.empty() ? "null" : Text(message)),
      Field("sources", "[" + Joined(sources, ", ") + "]"),
  });
}

// The separator matters only for the two-word names; "smart" and "intermediates" are single words.
std::string RoadWord(TMergeRoad road, char separator) {
  switch (road) {
    case TMergeRoad::StreamCopy: return std::string("stream") + separator + "copy";
    case TMergeRoad::OnePass: return std::string("one") + separator + "pass";
    case TMergeRoad::Smart: return "smart";
    // The break reaches the final return, which also catches any value outside the listed cases.
    case TMergeRoad::Intermediates: break;
  }
  return "intermediates";
}

}  // namespace velmora
