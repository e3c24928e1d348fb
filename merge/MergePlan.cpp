/*
 * Gives each source's output part length: what could be read when read clearly short, else its
 * duration.
 */
#include "merge/MergePlan.h"

#include "engine/CustomFFmpeg.h"

namespace velmora {

bool ReadShort(const TMergeSource &source) {
  // An unknown read (-1) or duration is never short; a shortfall within kShortReadUs is tolerated.
  return source.ReadUs >= 0 && source.Media.DurationUs > 0 &&
         source.ReadUs < source.Media.DurationUs - TCustomFFmpeg::kShortReadUs;
}

std::int64_t PartLengthUs(const TMergeSource &source) {
  return ReadShort(source) ? source.ReadUs : source.Media.DurationUs;
}

}  // namespace velmora
