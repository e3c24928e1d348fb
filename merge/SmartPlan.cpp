#include "merge/SmartPlan.h"

#include <algorithm>

#include "merge/EncodeSettings.h"
#include "merge/OnePassRecords.h"
#include "merge/ParameterSetIds.h"
#include "merge/SmartRecords.h"
#include "merge/WorkCost.h"

namespace velmora {

namespace {

// Wall seconds that one unit of work cost (WorkCost's, for one media
// second of 640x360 at 25 pictures a second) takes on one processor;
// measured with bench/smart-join.sh on the 2-core development machine,
// where it puts both the smart join (70 s) and one pass (705 s) within a
// tenth of their times.
constexpr double kSecondsPerCost = 0.35;
constexpr double kCostPixelRate = 640.0 * 360.0 * 25.0;

// How many times the cost unit's pixel rate a picture stream has.
double PixelScale(const TSmartVideo &video) {
  const double rate =
      video.FrameRateDen > 0 ? static_cast<double>(video.FrameRateNum) / video.FrameRateDen : 25.0;
  return std::max(1.0, video.Width * video.Height * rate / kCostPixelRate);
}

double EstimateSeconds(const TMergePlan &plan, const TSmartPlan &smart) {
  double seconds = 0;
  const int processors = OnlineProcessors();
  if (!smart.Refusal.empty()) {
    const TOutputOptions record = OnePassFinalRecord(plan);
    for (std::size_t i = 0; i < plan.Sources.size(); ++i)
      seconds += plan.Sources[i].Media.DurationUs / 1e6 * EncodeCost(record) *
                 (smart.Facts[i].HasVideo ? PixelScale(smart.Facts[i].Video) : 1.0);
    return seconds * kSecondsPerCost / processors;
  }
  const TSmartVideo &model = smart.Facts[smart.Choice.Model].Video;
  for (std::size_t i = 0; i < plan.Sources.size(); ++i) {
    const double media = plan.Sources[i].Media.DurationUs / 1e6;
    seconds += media * kCopyCost / processors;
    if (smart.Choice.Parts[i].Copied) continue;
    const TOutputOptions part =
        SmartPartRecord(plan, plan.Sources[i], smart.Facts[smart.Choice.Model],
                        smart.Choice.SoundCopied, smart.SetupId);
    seconds += media * EncodeCost(part) * PixelScale(model) / processors;
  }
  return seconds * kSecondsPerCost;
}

}  // namespace

bool MakeSmartPlan(const TMergePlan &plan, TSmartPlan &smart, std::string &error) {
  smart = {};
  for (const TMergeSource &source : plan.Sources) {
    TSmartFacts facts;
    if (!ReadSmartFacts(source.Input.FileName, facts, error)) return false;
    smart.Facts.push_back(facts);
  }
  smart.Choice = ChooseSmartParts(smart.Facts);
  smart.Refusal = SmartRefusal(smart.Facts, smart.Choice, FinalExtension(plan.Preset));
  if (smart.Refusal.empty() && smart.Choice.Encoded() > 0 &&
      smart.Facts[smart.Choice.Model].Video.Codec == "h264") {
    smart.SetupId = FreeParameterSetId(H264ParameterSetIds(smart.Facts[smart.Choice.Model].Video.Setup));
    if (smart.SetupId < 0) smart.Refusal = "the copied pictures use every parameter set id";
  }
  smart.EstimatedSeconds = EstimateSeconds(plan, smart);
  return true;
}

}  // namespace velmora
