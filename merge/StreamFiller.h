#pragma once
// What stands in for a stream a source lacks while other sources of the
// merge have one: silence in the intermediates' sound format, or black
// pictures of the intermediates' frame, for the source's whole duration, so
// that both tracks of the joined file cover every source. It is given to the
// source's intermediate task as a second input, made by the libraries'
// generator device.
#include <string>

#include "converter/OptionRecords.h"
#include "merge/MergePlan.h"

namespace velmora {

// The generator input's format name.
constexpr const char *kFillerFormat = "lavfi";

// The generator's description for the stream `source` lacks in a merge of
// `plan` whose intermediate record is `record`; empty when it lacks none.
std::string FillerInput(const TMergePlan &plan, const TMergeSource &source,
                        const TOutputOptions &record);

}  // namespace velmora
