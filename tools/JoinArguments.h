#pragma once
// velmora-join's command line: the merge's settings as the window's boxes
// name them, and the source files.
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// A malformed command line; its message says what is wrong.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TJoinArguments {
  std::string Preset;  // a preset's number (0 to 44) or name; empty: the first
  std::string VideoQuality, AudioQuality, FrameRate, Aspect,
      FrameSize;               // empty: the preset's default
  std::string After = "none";  // none, open or shutdown
  std::string Fit = "pad";     // pad (keep each picture's shape) or stretch
  std::string OutputFolder;    // empty: the current folder
  std::vector<std::string> Files;
  std::string Jobs;     // --jobs N: sources converted at once; empty: the online processors
  std::string Threads;  // --threads N: the final encode's codec threads; empty: the processors
  bool NoChapters = false;  // --no-chapters: no chapter per source
  bool Overwrite = false;   // an existing output is replaced (default: a new name)
  bool Json = false;        // the last line on stdout: the run (or the plan) as one JSON object
  bool Plan = false;        // --plan: what the merge would do, printed; nothing is written
  bool OnePass = false;     // --one-pass: every file decoded once into the output, no intermediates
  std::string Sort;  // "name" or "time": the files in that order; empty: as given
  // --copy: "on"; --copy=auto: "auto"; --copy=smart: "smart"; empty: the normal merge
  std::string Copy;
  bool ListPresets = false;
  std::string ListedPreset;  // --list-presets N: one preset's boxes
  bool Help = false;
};

// Raises TUsageError for an unknown option, a missing value, a bad --after
// or no file to join.
TJoinArguments ReadJoinArguments(const std::vector<std::string> &args);

const char *JoinUsage();

// A --jobs or --threads value: a whole number from 1 up; raises TUsageError.
int CountOf(const std::string &option, const std::string &value);


}  // namespace velmora
