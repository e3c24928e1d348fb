// Where pictures go when the frame rate changes: a picture takes the first
// output picture whose middle it covers, so the picture that starts a
// change is shown within half an output picture of its time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/PictureSlot.h"

namespace velmora {
namespace {

TEST(PictureSlotTest, APictureTakesTheFirstOutputPictureWhoseMiddleItCovers) {
  struct Case {
    const char *What;
    double Delta, Span;
    bool Dropped;
    std::int64_t Slot;
  };
  const Case cases[] = {
      {"same rate, on time", 0, 1, false, 0},
      {"same rate, a little late", 0.3, 1, false, 0},
      {"same rate, half a picture late: the next one", 0.7, 1, false, 1},
      {"ends at the middle: left out", 0, 0.5, true, 0},
      {"starts at the middle: taken", 0.5, 0.5, false, 0},
      {"started before, still shown at the middle", -0.4, 1, false, 0},
      {"ended before the middle", -0.6, 1, true, 0},
      {"far behind, however long", -1.5, 10, true, 0},
      {"after a gap of two", 2.1, 1, false, 2},
      {"length unknown: the nearest", 0.4, 0, false, 0},
      {"length unknown, taken already", -0.6, 0, true, 0},
      {"microseconds off a tie count as on it", 0.5 + 2e-5, 0.5 - 2e-5, false, 0},
  };
  for (const Case &c : cases) {
    const TPictureSlot place = PlacePicture(c.Delta, c.Span);
    EXPECT_EQ(place.Dropped, c.Dropped) << c.What;
    if (!c.Dropped) {
      EXPECT_EQ(place.Slot, c.Slot) << c.What;
    }
  }
}

// Source pictures at the source's rate (times rounded to microseconds, as the
// engine hands them) into an output at the output's: every output picture
// is filled once, and a change starting at any source picture appears
// within half an output picture of its time.
TEST(PictureSlotTest, AChangeShowsWithinHalfAnOutputPictureAtEveryRate) {
  const double rates[][2] = {{30, 12}, {25, 12}, {30, 15}, {30, 25}, {25, 30}, {50, 25}, {24, 25}};
  for (const auto &rate : rates) {
    const double source = rate[0], output = rate[1];
    SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(output));
    std::vector<double> shownAt;  // per output picture, the source picture's time
    std::int64_t next = 0;
    for (int i = 0; i < 3 * static_cast<int>(source); ++i) {
      const double t = std::round(i / source * 1e6) / 1e6;
      const TPictureSlot place = PlacePicture(t * output - static_cast<double>(next), output / source);
      if (place.Dropped) continue;
      for (std::int64_t gap = 0; gap < place.Slot; ++gap) shownAt.push_back(shownAt.back());
      shownAt.push_back(t);
      next += place.Slot + 1;
    }
    EXPECT_NEAR(static_cast<double>(shownAt.size()), 3 * output, 1);
    for (int i = 0; i < 3 * static_cast<int>(source); ++i) {
      const double t = i / source;
      // The first output picture showing picture i or a later one.
      std::size_t k = 0;
      while (k < shownAt.size() && shownAt[k] < t - 1e-4) ++k;
      if (k == shownAt.size()) continue;
      EXPECT_LE(std::fabs(static_cast<double>(k) / output - t), 0.5 / output + 1e-3)
          << "picture " << i;
    }
  }
}

}  // namespace
}  // namespace velmora
