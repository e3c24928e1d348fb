/*
 * Decides which sources of a smart merge keep their video packets. Each source is compared field
 * by field with the table of video rows. ChooseModel groups the sources whose pictures match and
 * picks, from the group holding most duration, the source whose sound most of that group shares.
 * ChooseSmartParts then marks each source copied when its video matches that model, records the
 * first differing field otherwise, and copies the sound only when every source's sound matches the
 * model's.
 */
#include "merge/SmartChoice.h"

#include <algorithm>

namespace velmora {

namespace {

// One compared parameter: the reason it gives, and whether two streams
// agree on it.
struct TVideoRow {
  TSmartReason Reason;
  bool (*Same)(const TSmartVideo &, const TSmartVideo &);
};

// Fractions compared as values: 30/1 and 60/2 are one rate.
bool SameRatio(int an, int ad, int bn, int bd) {
  // Cross-multiplying in 64 bits keeps int products from overflowing.
  return static_cast<long long>(an) * bd == static_cast<long long>(bn) * ad;
}

// The order of the rows decides which reason is given when several fields differ.
constexpr TVideoRow kVideoRows[] = {
    {TSmartReason::Codec, [](const TSmartVideo &a, const TSmartVideo &b) { return a.Codec == b.Codec; }},
    {TSmartReason::Size,
     [](const TSmartVideo &a, const TSmartVideo &b) { return a.Width == b.Width && a.Height == b.Height; }},
    {TSmartReason::SampleAspect,
     [](const TSmartVideo &a, const TSmartVideo &b) {
       return SameRatio(a.SampleAspectNum, a.SampleAspectDen, b.SampleAspectNum, b.SampleAspectDen);
     }},
    {TSmartReason::FrameRate,
     [](const TSmartVideo &a, const TSmartVideo &b) {
       return SameRatio(a.FrameRateNum, a.FrameRateDen, b.FrameRateNum, b.FrameRateDen);
     }},
    {TSmartReason::PixelFormat,
     [](const TSmartVideo &a, const TSmartVideo &b) { return a.PixelFormat == b.PixelFormat; }},
    {TSmartReason::Profile, [](const TSmartVideo &a, const TSmartVideo &b) { return a.Profile == b.Profile; }},
    {TSmartReason::Level, [](const TSmartVideo &a, const TSmartVideo &b) { return a.Level == b.Level; }},
    {TSmartReason::FieldOrder,
     [](const TSmartVideo &a, const TSmartVideo &b) { return a.FieldOrder == b.FieldOrder; }},
    {TSmartReason::Colour,
     [](const TSmartVideo &a, const TSmartVideo &b) {
       return a.Primaries == b.Primaries && a.Transfer == b.Transfer && a.Space == b.Space &&
              a.Range == b.Range;
     }},
    {TSmartReason::Turn,
     [](const TSmartVideo &a, const TSmartVideo &b) { return a.TurnDegrees == b.TurnDegrees; }},
    // The output carries one decoder setup: copied parts must share it.
    {TSmartReason::Setup, [](const TSmartVideo &a, const TSmartVideo &b) { return a.Setup == b.Setup; }},
};

// A source of the group (the sources whose pictures match) that holds the
// most duration, the earliest group on a tie.
int ChooseModel(const std::vector<TSmartFacts> &sources) {
  // held is summed at each group's leader, and group[i] is the index of the leader of source i's
  // group (-1: no video).
  std::vector<std::int64_t> held(sources.size(), 0);
  std::vector<int> group(sources.size(), -1);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!sources[i].HasVideo) continue;
    group[i] = static_cast<int>(i);
    // A source joins the first earlier leader it matches; it is compared with leaders only, not
    // with the other members.
    for (std::size_t k = 0; k < i; ++k)
      if (group[k] == static_cast<int>(k) &&
          VideoDifference(sources[i].Video, sources[k].Video) == TSmartReason::None) {
        group[i] = static_cast<int>(k);
        break;
      }
    // Each source counts for at least 1 µs, so sources of unknown or zero duration still weigh in.
    held[group[i]] += std::max<std::int64_t>(sources[i].DurationUs, 1);
  }
  int best = -1;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (group[i] == static_cast<int>(i) && (best < 0 || held[i] > held[best]))
      best = static_cast<int>(i);
  // No source has video: there is no model.
  if (best < 0) return -1;
  // Within that group, the source whose sound most of the group's
  // duration shares: its sound is the one copied or encoded to.
  int model = best;
  std::int64_t most = -1;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (group[i] != best) continue;
    std::int64_t shared = 0;
    for (std::size_t k = 0; k < sources.size(); ++k)
      if (group[k] == best && SameSound(sources[k], sources[i]))
        shared += std::max<std::int64_t>(sources[k].DurationUs, 1);
    // Example: group A 10 s, C 20 s and D 15 s, where C and D share a sound and A's differs: A
    // scores 10, while C and D score 35 each; C comes first, so C is the model.
    if (shared > most) most = shared, model = static_cast<int>(i);
  }
  return model;
}

}  // namespace

int TSmartChoice::Encoded() const {
  return static_cast<int>(
      std::count_if(Parts.begin(), Parts.end(), [](const TSmartPart &p) { return !p.Copied; }));
}

TSmartReason VideoDifference(const TSmartVideo &video, const TSmartVideo &model) {
  for (const TVideoRow &row : kVideoRows)
    if (!row.Same(video, model)) return row.Reason;
  // Every row agrees: the video can be copied.
  return TSmartReason::None;
}

bool SameSound(const TSmartFacts &a, const TSmartFacts &b) {
  if (a.HasAudio != b.HasAudio) return false;
  // Two sources without audio match; one with audio and one without never match.
  if (!a.HasAudio) return true;
  const TSmartSound &x = a.Sound, &y = b.Sound;
  return x.Codec == y.Codec && x.SampleRate == y.SampleRate && x.Layout == y.Layout &&
         x.SampleFormat == y.SampleFormat && x.Setup == y.Setup;
}

TSmartChoice ChooseSmartParts(const std::vector<TSmartFacts> &sources) {
  TSmartChoice choice;
  choice.Model = ChooseModel(sources);
  // Parts has one entry per source even without a model, each left not copied with reason None.
  choice.Parts.resize(sources.size());
  if (choice.Model < 0) return choice;
  const TSmartFacts &model = sources[choice.Model];
  // Sources without video take part in this check too.
  for (const TSmartFacts &source : sources) choice.SoundCopied &= SameSound(source, model);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    TSmartPart &part = choice.Parts[i];
    part.Reason = sources[i].HasVideo ? VideoDifference(sources[i].Video, model.Video)
                                      : TSmartReason::NoPicture;
    part.Copied = part.Reason == TSmartReason::None;
    // The part stays copied; Sound only records that the whole sound track is encoded because of
    // it.
    if (part.Copied && !SameSound(sources[i], model)) part.Reason = TSmartReason::Sound;
  }
  return choice;
}

}  // namespace velmora
