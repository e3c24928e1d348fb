#pragma once
// Giving a finished output its name: the file written under a temporary
// name is renamed (never copied) to the name asked for. Under the new-name
// rule an existing file is never replaced, also not one that appears while
// the merge runs: the rename itself refuses to replace it, and the next
// "(New_n)" name is tried. Under the overwrite rule the file asked for is
// replaced at once, so there is no moment without it.
#include <functional>
#include <string>

#include "merge/MergePlan.h"

namespace velmora {

// The name the output got, or "" with the system's reason in `error`.
// `allowed` refuses names that must never be replaced (the sources).
std::string PublishOutput(const std::string &temporary, const std::string &wanted,
                          TFileExistsRule rule,
                          const std::function<bool(const std::string &)> &allowed,
                          std::string &error);

// The hidden name a merge writes `output` under until it is finished:
// ".ALL_a.part.avi" for "ALL_a.avi" (the extension stays, so the container
// is still known by it).
std::string TemporaryOutputName(const std::string &output);

}  // namespace velmora
