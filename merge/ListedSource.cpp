/*
 * Builds merge sources from a list of files. Each file gets an input record and an intermediate
 * record named in the output folder after the file with .mpg, both filled from the plan's
 * settings, and ids are counted from 1 in list order.
 */
#include "merge/ListedSource.h"

#include <algorithm>
#include <filesystem>

#include "merge/FileNames.h"
#include "merge/OutputRecords.h"

namespace velmora {

namespace fs = std::filesystem;

std::string ListedIntermediateName(const std::string &source, const std::string &folder,
                                   TFileExistsRule rule,
                                   const std::function<bool(const std::string &)> &isListed) {
  // Example: source "clips/a.avi" with folder "out" gives "out/a.mpg" as the first name tried.
  const std::string plain = (fs::path(folder) / (FileBaseName(source) + ".mpg")).string();
  // Only an explicit "overwrite" choice reuses an existing file, and never
  // when that file is a listed source.
  return FirstUsableName(plain, rule == TFileExistsRule::Overwrite,
                         [&](const std::string &name, bool mayExist) {
                           // A candidate is refused whenever it is a listed file, even under
                           // Overwrite; otherwise it is refused if it already exists and reuse is
                           // not allowed.
                           return !isListed(name) && (mayExist || !FileExists(name));
                         });
}

TMergeSource ListedSource(const std::string &path, const std::string &intermediateName,
                          const TOutputSettings &settings) {
  TMergeSource source;
  InitInputOptions(source.Input);
  source.Input.FileName = path;
  if (IsDatFile(path)) source.Input.ForceFormat = "mpeg";
  InitOutputOptions(source.Intermediate);
  source.Intermediate.FileName = intermediateName;
  CopyOutputSettings(settings, source.Intermediate);
  return source;
}

void ListSources(TMergePlan &plan, const std::vector<std::string> &files) {
  // Set before any source copies the settings, so every intermediate record gets this volume.
  plan.Settings.AudioVolume = "256";
  // Matches against the whole list, so an intermediate name cannot take a file listed later
  // either.
  const auto isSource = [&](const std::string &name) {
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string &file) { return SameFile(name, file); });
  };
  for (const std::string &file : files) {
    plan.Sources.push_back(ListedSource(
        file, ListedIntermediateName(file, plan.OutputFolder, plan.FileExists, isSource),
        plan.Settings));
    // Listed from 1 in the order given.
    plan.Sources.back().Id = static_cast<int>(plan.Sources.size());
  }
}

}  // namespace velmora
