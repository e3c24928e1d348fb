#pragma once
// velmora-join's many-merge forms:
//   velmora-join --batch FILE.json [--parallel N] [--shard K/N]
//   velmora-join --make-batch FOLDER [--group-by name|time[=MINUTES]] [choices]
// read from the command line. The choices of --make-batch are the merge's
// options (tools/BatchChoices.h), written into every merge it prints.
#include <string>
#include <utility>
#include <vector>

namespace velmora {

enum class TGrouping { Name, Time };

struct TBatchCommand {
  enum class TMode { Run, Make };
  TMode Mode = TMode::Run;
  std::string Manifest;  // --batch
  int Parallel = 1;      // --parallel: merges at once
  int ShardIndex = 1;    // --shard K/N
  int ShardCount = 1;
  std::string Folder;  // --make-batch
  TGrouping GroupBy = TGrouping::Name;
  int GapMinutes = 30;
  // --make-batch: each choice's key and its value as JSON text.
  std::vector<std::pair<std::string, std::string>> Choices;
};

// Whether the command line asks for one of these forms.
bool IsBatchCommand(const std::vector<std::string> &args);

// Raises TUsageError (tools/JoinArguments.h).
TBatchCommand ReadBatchCommand(const std::vector<std::string> &args);

// Runs the form the command line asks for; its exit status.
int RunBatchCommand(const std::vector<std::string> &args);

}  // namespace velmora
