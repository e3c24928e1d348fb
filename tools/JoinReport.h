#pragma once
// velmora-join --json: what a run did as one JSON object on one line, for
// scripts: the output, its duration and size, the check's verdict, the road
// taken, each source's path, state, seconds and error, the message of a
// failure and the exit status.
#include <optional>
#include <string>
#include <vector>

#include "merge/MergeJob.h"

namespace velmora {

struct TJoinReport {
  std::vector<std::string> Sources;        // the files as given, made absolute
  std::vector<TSourceStatus> States;       // the sources' last reported states
  std::optional<TMergeResultRecord> Result;  // once a merge has ended
  std::string Message;                     // why the run failed, when it did
};

// The report with the run's exit status, as one line of JSON.
std::string JoinReportJson(const TJoinReport &report, int status);

}  // namespace velmora
