#pragma once
// How a player turns a stored picture to show it: the display matrix that
// phones write into MP4/MOV track headers, read as a quarter turn clockwise
// and an optional mirror.
#include <cstdint>

struct AVStream;

namespace velmora {

struct TDisplayTurn {
  int Degrees = 0;      // clockwise: 0, 90, 180 or 270
  bool Mirrored = false;  // mirrored left to right before the turn
  bool Turns() const { return Degrees != 0 || Mirrored; }
  // A quarter turn shows the stored width as the height.
  bool SwapsSides() const { return Degrees == 90 || Degrees == 270; }
};

// The turn of a 3x3 display matrix (16.16 fixed point in its first two
// columns), rounded to the nearest quarter.
TDisplayTurn TurnOfMatrix(const std::int32_t matrix[9]);

// The turn of a stream's display matrix; none when it has none. The codec
// libraries must be loaded.
TDisplayTurn DisplayTurnOf(const AVStream *stream);

}  // namespace velmora
