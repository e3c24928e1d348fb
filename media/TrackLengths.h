#pragma once
// How long a file's first picture track and first sound track last: the
// pictures from their packets, the sound from its decoded samples. What a
// merge made of each source.
#include <cstdint>
#include <string>

namespace velmora {

struct TTrackLengths {
  std::int64_t VideoUs = -1;  // -1: no such track
  std::int64_t AudioUs = -1;
};

// The codec libraries must be loaded; a file that cannot be read has none.
TTrackLengths ReadTrackLengths(const std::string &path);

}  // namespace velmora
