#pragma once
// Runs the built velmora-join with arguments and keeps what it printed.
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace velmora::test {

struct ToolRun {
  int status;
  std::string output;  // stdout and stderr
};

inline ToolRun RunJoin(std::vector<std::string> args) {
  args.insert(args.begin(), VELMORA_JOIN);
  ToolRun run{};
  run.status = RunProgram(args, &run.output);
  return run;
}

}  // namespace velmora::test
