/*
 * Reads a stream's display matrix from its side data and reduces it to a quarter turn and a mirror
 * flag: DisplayTurnOf copies out the nine native-order integers, and TurnOfMatrix derives the turn
 * from the matrix's first two entries.
 */
#include "libav/DisplayTurn.h"

#include <cmath>
#include <cstring>

#include "libav/FFmpegLoader.h"

namespace velmora {

TDisplayTurn TurnOfMatrix(const std::int32_t matrix[9]) {
  TDisplayTurn turn;
  double a = matrix[0], b = matrix[1];
  const double c = matrix[3], d = matrix[4];
  // A negative determinant mirrors; undoing the mirror leaves a rotation.
  if (a * d - b * c < 0) {
    turn.Mirrored = true;
    a = -a;
  }
  if (a == 0 && b == 0) return turn;
  const double degrees = std::atan2(b, a) * 180 / M_PI;
  const int quarters = static_cast<int>(std::lround(degrees / 90));
  // The double modulo maps negative quarters into 0..3: atan2 giving -90 rounds to -1 quarter,
  // which becomes 3, so 270.
  turn.Degrees = ((quarters % 4) + 4) % 4 * 90;
  return turn;
}

TDisplayTurn DisplayTurnOf(const AVStream *stream) {
  if (!stream || !ff.av_stream_get_side_data) return {};
  std::size_t size = 0;
  const std::uint8_t *data = ff.av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(std::int32_t)) return {};
  std::int32_t matrix[9];
  for (int i = 0; i < 9; ++i) {
    std::uint32_t value = 0;
    // Side data holds the matrix in native byte order.
    std::memcpy(&value, data + i * 4, 4);
    matrix[i] = static_cast<std::int32_t>(value);
  }
  return TurnOfMatrix(matrix);
}

}  // namespace velmora
