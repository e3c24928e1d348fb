#include "engine/PictureSlot.h"

#include <cmath>

namespace velmora {

namespace {

// A picture this far behind the output is left out whatever its length.
constexpr double kFarBehind = -1.1;
// Times are rounded to microseconds, so a picture that starts or ends at an
// output picture's middle may be off it by a few millionths of a second.
// Within this much of a middle it counts as on it: a picture that ends
// there does not cover it, one that starts there does, so two pictures
// that meet there never both lose it.
constexpr double kTie = 1e-3;

}  // namespace

TPictureSlot PlacePicture(double delta, double span) {
  if (delta < kFarBehind) return {true, 0};
  if (span <= 0) {
    const std::int64_t slot = std::llround(delta);
    return {slot < 0, slot < 0 ? 0 : slot};
  }
  const double first = std::ceil(delta - 0.5 - kTie);
  const std::int64_t slot = first > 0 ? static_cast<std::int64_t>(first) : 0;
  if (delta + span <= static_cast<double>(slot) + 0.5 + kTie) return {true, 0};
  return {false, slot};
}

}  // namespace velmora
