#pragma once
// The records of a one-pass merge: the final task's output record, which
// joins its inputs, and each source's input record, which tells the join
// that source's part: the bands around its pictures and its exact length.
#include "converter/OptionRecords.h"
#include "engine/OptionState.h"
#include "merge/MergePlan.h"

namespace velmora {

// The most sources the one-pass road takes: each is an input of one join.
inline constexpr int kMaxOnePassSources = kMaxInputFiles;

// The final record of the plan, joining its inputs, with sound that starts
// late given silence before it, chapters, the recording time and no
// subtitles as through the intermediates, and every format the record leaves open taken
// from the first source that has it (the join's inputs would otherwise
// each set it in turn). The sources' media must be filled.
TOutputOptions OnePassFinalRecord(const TMergePlan &plan);

// The input record of `source` in a one-pass merge whose output record is
// `final`: its part lasts the source's duration; with the plan's
// keep-aspect choice its picture is fitted into the frame with bands.
TInputOptions OnePassInputRecord(const TMergePlan &plan, const TMergeSource &source,
                                 const TOutputOptions &final);

}  // namespace velmora
