#pragma once
// A file as it joins a merge's list of sources: its input record and the
// record of its intermediate file, named in the output folder after the
// source. The window's job list and the command-line merge make their
// sources here.
#include <functional>
#include <string>
#include <vector>

#include "merge/MergePlan.h"

namespace velmora {

// The intermediate file of `source` in `folder`: its name with ".mpg", or
// with "(New_n)" before the extension when that file exists (unless the rule
// overwrites) or when `isListed` says it is a listed source (never reused).
std::string ListedIntermediateName(const std::string &source, const std::string &folder,
                                   TFileExistsRule rule,
                                   const std::function<bool(const std::string &)> &isListed);

// The source `path` with its intermediate `intermediateName`, its records
// made from the output settings as they are when it is listed.
TMergeSource ListedSource(const std::string &path, const std::string &intermediateName,
                          const TOutputSettings &settings);

// `files` listed in the plan in their order, with the plan's output folder
// and settings, as the window lists files one by one (the volume unchanged
// from then on); no intermediate is named after a source.
void ListSources(TMergePlan &plan, const std::vector<std::string> &files);

}  // namespace velmora
