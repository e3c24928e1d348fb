#pragma once
// Joining without re-encoding: whether the sources' streams match, and the
// output record that copies them, joined, into the output.
#include <string>
#include <vector>

#include "converter/OptionRecords.h"
#include "merge/MergePlan.h"

namespace velmora {

// The codec libraries from the program folder's LibAV, or from the system.
bool LoadCopyJoinLibraries(std::string &error);

// Why the files cannot be joined by copying their streams into a file of
// this extension (".mp4"): the first source that differs and in what, or a
// stream the container cannot hold; empty when they can. The codec
// libraries must be loaded.
std::string CopyJoinMismatch(const std::vector<std::string> &files, const std::string &extension);

// Whether a file of this extension can hold a stream of the library's
// codec `codec` ("h264") as it is. The codec libraries must be loaded.
bool CopyJoinHolds(const std::string &extension, const std::string &codec);

// The output record of such a join: the inputs joined one after another,
// every stream copied, the first source's recording time (the sources'
// media must be filled).
TOutputOptions CopyJoinRecord(const TMergePlan &plan);

}  // namespace velmora
