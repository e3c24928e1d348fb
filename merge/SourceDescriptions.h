#pragma once
// The sources of a plan opened only to be described: each file is opened
// with the libraries' format probe, its streams read and described, and
// closed again. No converter task is made and nothing is written, so a plan
// can be shown before its merge.
#include "merge/MergePlan.h"

namespace velmora {

// Fills each source's Media, or its Error when it is not a regular file or
// cannot be opened (in the words the merge's own opening uses). The codec
// libraries must be loaded. False when a source could not be described.
bool DescribeSources(TMergePlan &plan);

}  // namespace velmora
