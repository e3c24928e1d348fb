#pragma once
// The output side of a task that converts one source on its own (into an
// intermediate, or into a part made to match copied pictures).
#include <string>

#include "merge/Road.h"

namespace velmora {

// Gives `task` of `converter` the generator input for a stream `source`
// lacks (when `record` wants one) and the output `out` written with
// `record`; false when it cannot, with the merge refused through `host`.
bool SetUpSourceOutput(TRoadHost &host, TFFmpegVCL &converter, int task,
                       const TMergeSource &source, TOutputOptions &record,
                       const std::string &out);

}  // namespace velmora
