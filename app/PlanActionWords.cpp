/*
 * Joins the words of one language's TPlanWords table into short phrases describing plan actions:
 * turn and mirror, resampling, and frame-rate changes.
 */
#include "app/PlanActionWords.h"

#include "app/PlanNotation.h"

namespace velmora {

// Empty parts are skipped, and the separator goes only between kept parts: {"a", "", "b"} with ",
// " gives "a, b".
std::string Joined(const std::vector<std::string> &parts, const std::string &separator) {
  std::string text;
  for (const std::string &part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string DegreesText(int degrees) { return std::to_string(degrees) + "°"; }

std::string TurnText(const TDisplayTurn &turn, const TPlanWords &words) {
  // A zero Degrees means no turn, so the turn phrase is empty.
  const std::string degrees = turn.Degrees ? words.Turn + DegreesText(turn.Degrees) : "";
  if (!turn.Mirrored) return degrees;
  // Mirrored without a turn gives the Mirror word alone. Mirrored and turned gives MirrorAnd
  // followed by the turn, as in "mirror and turn 90°".
  return degrees.empty() ? words.Mirror : words.MirrorAnd + degrees;
}

std::string ResampleText(const TSoundResample &sound, const TPlanWords &words) {
  std::vector<std::string> parts;
  if (sound.FromRate != sound.ToRate)
    parts.push_back(words.Resample + std::to_string(sound.FromRate) + words.Arrow +
                    std::to_string(sound.ToRate) + " Hz");
  if (sound.FromChannels != sound.ToChannels)
    parts.push_back(words.Channels + std::to_string(sound.FromChannels) + words.Arrow +
                    std::to_string(sound.ToChannels));
  // Only the changed parts are included, so this is empty when neither the rate nor the channel
  // count changes.
  return Joined(parts, words.Separator);
}

std::string FrameRateText(const TFrameRateChange &rate, const TPlanWords &words) {
  // Two decimals with trailing zeros dropped: 29.97003 gives "29.97" and 25.0 gives "25".
  return words.FrameRate + NumberWord(rate.From, 2) + words.Arrow + NumberWord(rate.To, 2);
}

}  // namespace velmora
