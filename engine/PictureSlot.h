#pragma once
// Where a picture goes among the output's pictures when the frame rate
// changes. An output picture shows what the source shows at the middle of
// its own time: a picture takes the first output picture whose middle it
// covers, and a picture that covers no middle is left out. A change that a
// source picture starts is so shown at most half an output picture early
// or late; taking the next free output picture instead would show it up to
// a whole output picture late (83 ms at 12 pictures per second).
#include <cstdint>

namespace velmora {

struct TPictureSlot {
  bool Dropped = false;
  // Output pictures between the next free one and this picture's.
  std::int64_t Slot = 0;
};

// `delta`: the picture's time less the next free output picture's, in
// output pictures; `span`: how long the source shows it, in output
// pictures (0 when not known: the picture then goes to the output picture
// nearest its start).
TPictureSlot PlacePicture(double delta, double span);

}  // namespace velmora
