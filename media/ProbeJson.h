#pragma once
// The probe's records of a loaded file as one JSON object, for scripts:
//   {"FileName": ..., "Format": ..., "File": {...}, "Audio": {...} | null,
//    "Video": {...} | null}
// The members of File, Audio and Video are the records' fields under their
// own names; Audio and Video describe the first stream of their kind (its
// index in "Index") and are null when the file has none.
#include <string>

#include "media/AVProbe.h"

namespace velmora {

// One line without its line end. The probe must hold a loaded file.
std::string ProbeJson(TCustomAVProbe &probe);

}  // namespace velmora
