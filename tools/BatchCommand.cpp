/*
 * Reads the --batch and --make-batch command lines into a TBatchCommand and hands it to RunBatch
 * or MakeBatch. Every argument must be an option. Batch options are read here. Merge options are
 * looked up in the choice table and stored as key and JSON text, and they are also collected so
 * ReadJoinArguments checks them as it would for one merge. Usage errors are thrown as TUsageError
 * and turned by RunBatchCommand into a message, the usage text and status 2.
 */
#include "tools/BatchCommand.h"

#include <cstdio>
#include <filesystem>

#include "media/JsonText.h"
#include "tools/BatchChoices.h"
#include "tools/BatchMake.h"
#include "tools/BatchRun.h"
#include "tools/JoinArguments.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr int kUsageStatus = 2;

// "K/N" with 1 <= K <= N.
void ReadShard(const std::string &value, TBatchCommand &command) {
  const auto slash = value.find('/');
  // Accepts only one to six decimal digits, so stoi can neither overflow nor throw.
  const auto whole = [](const std::string &text, int &number) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    number = std::stoi(text);
    return true;
  };
  // "2/5" gives shard 2 of 5; "0/5", "6/5", "2/" and "2" are all rejected.
  if (slash == std::string::npos || !whole(value.substr(0, slash), command.ShardIndex) ||
      !whole(value.substr(slash + 1), command.ShardCount) || command.ShardIndex < 1 ||
      command.ShardIndex > command.ShardCount)
    throw TUsageError("--shard takes K/N, a shard K from 1 to N, not '" + value + "'");
}

void ReadGrouping(const std::string &value, TBatchCommand &command) {
  if (value == "name") {
    command.GroupBy = TGrouping::Name;
    return;
  }
  // rfind at 0 is a prefix test; "timex" fails because the fifth character must be '='.
  if (value.rfind("time", 0) != 0 || (value.size() > 4 && value[4] != '='))
    throw TUsageError("--group-by takes name, time or time=MINUTES, not '" + value + "'");
  command.GroupBy = TGrouping::Time;
  // Bare "time" keeps the default gap in GapMinutes.
  if (value.size() > 4) command.GapMinutes = CountOf("--group-by time=MINUTES", value.substr(5));
}

}  // namespace

// Arguments after "--" are files, so an option-like file name there is not taken for a batch form;
// both "--batch X" and "--batch=X" are matched.
bool IsBatchCommand(const std::vector<std::string> &args) {
  for (const std::string &arg : args) {
    if (arg == "--") return false;
    for (const char *option : {"--batch", "--make-batch"})
      if (arg == option || arg.rfind(std::string(option) + "=", 0) == 0) return true;
  }
  return false;
}

TBatchCommand ReadBatchCommand(const std::vector<std::string> &args) {
  TBatchCommand command;
  bool run = false, make = false, parallel = false, shard = false, grouping = false;
  std::vector<std::string> choiceArgs;  // the merge's options, checked as velmora-join checks them
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // Plain words, "-" and "--" would be files, which neither form takes.
    if (arg.empty() || arg[0] != '-' || arg == "-" || arg == "--")
      throw TUsageError("--batch and --make-batch take no files: '" + arg + "'");
    if (arg == "--json") continue;  // what a batch prints is JSON anyway
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // Takes the text after '=', or else consumes the next argument by advancing i, so each option
    // may call it only once.
    const auto value = [&]() -> std::string {
      if (equals != std::string::npos) return arg.substr(equals + 1);
      if (i + 1 >= args.size()) throw TUsageError("option '" + arg + "' needs a value");
      return args[++i];
    };
    if (name == "--batch") {
      command.Manifest = value(), run = true;
    } else if (name == "--make-batch") {
      command.Folder = value(), make = true;
    } else if (name == "--parallel") {
      command.Parallel = CountOf("--parallel", value()), parallel = true;
    } else if (name == "--shard") {
      ReadShard(value(), command), shard = true;
    } else if (name == "--group-by") {
      ReadGrouping(value(), command), grouping = true;
    } else if (const TBatchChoice *choice =
                   FindChoiceByOption(CopyChoiceValue(arg).empty() ? name : arg)) {
      std::string text;
      if (choice->Kind == TChoiceKind::Flag || choice->Kind == TChoiceKind::Copy) {
        choiceArgs.push_back(arg);
        text = choice->Kind == TChoiceKind::Copy ? CopyChoiceValue(arg) : "true";
        if (text.empty()) throw TUsageError("unknown option '" + arg + "'");
      } else {
        std::string given = value();
        // The value as given, before the path change below, is what the merge check sees.
        choiceArgs.insert(choiceArgs.end(), {name, given});
        if (choice->Kind == TChoiceKind::Path)
          given = fs::absolute(given).lexically_normal().string();
        text = JsonString(given);
      }
      command.Choices.emplace_back(choice->Key, text);
    } else {
      throw TUsageError("unknown option '" + arg + "'");
    }
  }
  // The combination checks come after the whole line is read, so they hold in whatever order the
  // options were given.
  if (run && make) throw TUsageError("--batch and --make-batch go on command lines of their own");
  command.Mode = make ? TBatchCommand::TMode::Make : TBatchCommand::TMode::Run;
  if (run && grouping) throw TUsageError("--group-by goes with --make-batch");
  if (run && !command.Choices.empty())
    throw TUsageError("--batch takes each merge's choices from the manifest, not '" +
                      command.Choices.front().first + "' on the command line");
  if (make && (parallel || shard)) throw TUsageError("--parallel and --shard go with --batch");
  if (run && command.Manifest.empty()) throw TUsageError("--batch needs a manifest file");
  if (make && command.Folder.empty()) throw TUsageError("--make-batch needs a folder");
  // The choices are checked as velmora-join checks them for one merge.
  choiceArgs.insert(choiceArgs.end(), {"--", "placeholder"});
  ReadJoinArguments(choiceArgs);
  return command;
}

// Help is looked for before parsing, so -h works even beside options that would be refused.
int RunBatchCommand(const std::vector<std::string> &args) {
  for (const std::string &arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      std::fputs(JoinUsage(), stdout);
      return 0;
    }
  }
  TBatchCommand command;
  try {
    command = ReadBatchCommand(args);
  } catch (const TUsageError &error) {
    std::fprintf(stderr, "velmora-join: %s\n%s", error.what(), JoinUsage());
    return kUsageStatus;
  }
  return command.Mode == TBatchCommand::TMode::Make ? MakeBatch(command) : RunBatch(command);
}

}  // namespace velmora
