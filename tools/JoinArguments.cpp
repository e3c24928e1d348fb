/*
 * Parses velmora-join's arguments in one pass: plain words, and everything after "--", become
 * files; help, --list-presets and --copy are matched by hand, and every other option is looked up
 * in two tables that store into TJoinArguments through pointers to members. Flags are set true;
 * value options take "=VALUE" or the next argument. After the pass, unless help or a preset list
 * was asked for, the --after, --fit and --sort choices are checked against fixed lists, --jobs and
 * --threads are checked by CountOf, and at least one file is required. JoinUsage only returns the
 * help text.
 */
#include "tools/JoinArguments.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace velmora {

namespace {

// The pointer to member lets one lookup store any option's text in its own field.
struct TValueOption {
  const char *Long;
  const char *Short;  // "" when none
  std::string TJoinArguments::*Field;
};
const TValueOption kValueOptions[] = {
    {"--preset", "-p", &TJoinArguments::Preset},
    {"--video-quality", "", &TJoinArguments::VideoQuality},
    {"--audio-quality", "", &TJoinArguments::AudioQuality},
    {"--frame-rate", "", &TJoinArguments::FrameRate},
    {"--aspect", "", &TJoinArguments::Aspect},
    {"--size", "", &TJoinArguments::FrameSize},
    {"--after", "", &TJoinArguments::After},
    {"--fit", "", &TJoinArguments::Fit},
    {"--jobs", "-j", &TJoinArguments::Jobs},
    {"--threads", "", &TJoinArguments::Threads},
    {"--output-folder", "-o", &TJoinArguments::OutputFolder},
    {"--sort", "", &TJoinArguments::Sort},
};

// Options without a value.
struct TFlagOption {
  const char *Long;
  bool TJoinArguments::*Field;
};
const TFlagOption kFlagOptions[] = {
    {"--no-chapters", &TJoinArguments::NoChapters},
    {"--overwrite", &TJoinArguments::Overwrite},
    {"--json", &TJoinArguments::Json},
    {"--plan", &TJoinArguments::Plan},
    {"--one-pass", &TJoinArguments::OnePass},
};

// Sort may also stay empty, meaning the files' given order; After and Fit start as "none" and
// "pad".
constexpr const char *kAfterChoices[] = {"none", "open", "shutdown"};
constexpr const char *kFitChoices[] = {"pad", "stretch"};
constexpr const char *kSortChoices[] = {"name", "time"};

// The whole text must be consumed: "4x" and "" give no number, while "1e1" gives 10.
std::optional<double> NumberOf(const std::string &text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

TJoinArguments ReadJoinArguments(const std::vector<std::string> &args) {
  TJoinArguments parsed;
  bool filesOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // A lone "-" and an empty argument are taken as file names, not options.
    if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      parsed.Files.push_back(arg);
      continue;
    }
    // After "--" every argument is a file, even one starting with '-'.
    if (arg == "--") {
      filesOnly = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.Help = true;
      continue;
    }
    if (arg == "--list-presets") {
      parsed.ListPresets = true;
      // The next argument is taken only when it is a number: "--list-presets 4" sets ListedPreset
      // to "4", while "--list-presets clip.mp4" leaves clip.mp4 as a file.
      if (i + 1 < args.size() && NumberOf(args[i + 1])) parsed.ListedPreset = args[++i];
      continue;
    }
    // "--copy=" is 7 characters, so substr(7) gives "auto" or "smart"; any other "--copy=X" falls
    // through to the table and is an unknown option.
    if (arg == "--copy" || arg == "--copy=auto" || arg == "--copy=smart") {
      parsed.Copy = arg == "--copy" ? "on" : arg.substr(7);
      continue;
    }
    // Flags match only exactly, so "--overwrite=yes" reaches the value lookup and is rejected as
    // unknown.
    const auto flag =
        std::find_if(std::begin(kFlagOptions), std::end(kFlagOptions),
                     [&](const TFlagOption &o) { return arg == o.Long; });
    if (flag != std::end(kFlagOptions)) {
      parsed.*flag->Field = true;
      continue;
    }
    // The option's name is the text before the first '=': "--preset=4" and "-p=4" both find
    // --preset, while "-p4" is unknown.
    const std::string name = arg.substr(0, arg.find('='));
    const auto option = std::find_if(
        std::begin(kValueOptions), std::end(kValueOptions),
        [&](const TValueOption &o) { return name == o.Long || (*o.Short && name == o.Short); });
    if (option == std::end(kValueOptions)) throw TUsageError("unknown option '" + arg + "'");
    // "--preset=" gives an empty value; in the two-argument form the value is taken as it stands,
    // even "-x" in "--output-folder -x".
    if (name.size() < arg.size()) {
      parsed.*option->Field = arg.substr(name.size() + 1);
    } else {
      if (i + 1 >= args.size()) throw TUsageError("option '" + arg + "' needs a value");
      parsed.*option->Field = args[++i];
    }
  }
  // Help and preset listing skip every check below, so "--help" alone succeeds without files.
  if (parsed.Help || parsed.ListPresets) return parsed;
  if (std::find(std::begin(kAfterChoices), std::end(kAfterChoices), parsed.After) ==
      std::end(kAfterChoices))
    throw TUsageError("--after takes none, open or shutdown, not '" + parsed.After + "'");
  if (std::find(std::begin(kFitChoices), std::end(kFitChoices), parsed.Fit) ==
      std::end(kFitChoices))
    throw TUsageError("--fit takes pad or stretch, not '" + parsed.Fit + "'");
  if (!parsed.Sort.empty() && std::find(std::begin(kSortChoices), std::end(kSortChoices),
                                        parsed.Sort) == std::end(kSortChoices))
    throw TUsageError("--sort takes name or time, not '" + parsed.Sort + "'");
  // CountOf is called here only so that a bad count raises now; its number is not kept.
  if (!parsed.Jobs.empty()) CountOf("--jobs", parsed.Jobs);
  if (!parsed.Threads.empty()) CountOf("--threads", parsed.Threads);
  // The file check comes last, so a bad option's message is given before "no file to join".
  if (parsed.Files.empty()) throw TUsageError("no file to join");
  return parsed;
}

const char *JoinUsage() {
  return "usage: velmora-join [-p|--preset N|NAME] [--video-quality TEXT] [--audio-quality TEXT]\n"
         "                    [--frame-rate TEXT] [--aspect TEXT] [--size TEXT]\n"
         "                    [--after none|open|shutdown] [-o|--output-folder DIR]\n"
         "                    [--fit pad|stretch] [--no-chapters] [-j|--jobs N] [--threads N]\n"
         "                    [--copy|--copy=auto|--copy=smart] [--one-pass] [--overwrite]\n"
         "                    [--json]\n"
         "                    [--sort name|time] [--plan] FILE...\n"
         "       velmora-join --list-presets [N]\n"
         "       velmora-join --batch FILE.json [--parallel N] [--shard K/N]\n"
         "       velmora-join --make-batch FOLDER [--group-by name|time[=MINUTES]] [options]\n"
         "Joins the files, in the order given, into one file of the chosen output type:\n"
         "ALL_ + the first file's name + the type's extension, in the output folder\n"
         "(default: the current folder); when that file exists the output gets a new\n"
         "name with \"(New_1)\" (the last line says which), or replaces it with\n"
         "--overwrite. Values are the entries of the window's boxes\n"
         "(\"528 kbps(中等质量)\") or just their number (528); --list-presets N lists them.\n"
         "An mkv, mp4 or mov output gets one chapter per file, titled with its name;\n"
         "--no-chapters leaves them out. --fit pad (default) scales each picture into the\n"
         "frame size keeping its shape, with black bands; --fit stretch fills the frame.\n"
         "--jobs N converts up to N files at once (at most 10; default: the online\n"
         "processors); --threads N gives the final encode N codec threads (default: as\n"
         "many as each codec chooses for the processors).\n"
         "--copy joins without re-encoding when every file has the same streams with the\n"
         "same parameters (exit status 2 and nothing written when not); --copy=auto\n"
         "merges normally then. --copy=smart copies the files that hold most of the\n"
         "merge (their video parameters and sound are the output's) and encodes only the\n"
         "others to match them; it goes through one pass, saying why, when that cannot be\n"
         "made or its joints do not decode.\n"
         "--one-pass decodes every file once and encodes it straight into the output:\n"
         "no intermediate files, one generation of loss, faster (at most 128 files; more\n"
         "are merged through intermediates); by default each file is first converted to\n"
         "an intermediate, as the window does.\n"
         "--sort name joins the files in the natural order of their names (clip2 before\n"
         "clip10), --sort time in the order they were recorded (the creation_time tag,\n"
         "else the modification time).\n"
         "--json prints the run as one JSON object on the last line of stdout (output,\n"
         "duration, size, check, road, status, each source's state and error).\n"
         "--plan only opens the files and prints the plan: per file what it is and what\n"
         "the merge will do with it (scale, turn, add silence or black pictures,\n"
         "resample, change the frame rate, copy), the road and why, and the estimated\n"
         "size; nothing is written. With --json the plan is one JSON object. Its exit\n"
         "status is 0, or 2 when a file cannot be opened or --copy alone cannot be made.\n"
         "Exit status: 0 when the output passed its check, 1 when the merge or the check\n"
         "failed, 2 for a malformed command line, 130 when stopped with Ctrl+C.\n"
         "\n"
         "--batch FILE.json runs the merges of a manifest, a JSON array of objects: each\n"
         "has \"sources\" (paths in order; relative ones from the manifest's folder) and\n"
         "any of the options above by their long names (\"preset\": 4, \"one-pass\": true,\n"
         "\"copy\": \"auto\" or \"smart\", \"output-folder\": \"out\"). The merges run one\n"
         "after another, or --parallel N at once; each one's JSON report is a line on\n"
         "stdout as it ends; its progress goes to stderr as \"[merge 3/50] ...\", and\n"
         "the last line counts the merges done, failed and skipped. FILE.json.state\n"
         "records each finished\n"
         "merge: a second run skips those whose output is there unchanged, removes what\n"
         "merges that died left, and runs the rest; two runs at once never take the same\n"
         "merge. --shard K/N runs only merges K, K+N, K+2N, ... (recorded in\n"
         "FILE.json.shard-K-of-N.state), to share a manifest out over processors or\n"
         "machines. Exit status: 0 when every merge passed its check (in this run or an\n"
         "earlier one), 1 when one failed or another run was merging it, 2 for a\n"
         "manifest that is no JSON array, 130 after Ctrl+C (which stops every merge).\n"
         "--make-batch FOLDER prints a manifest of the folder's media files in groups,\n"
         "each a merge: --group-by name (the default) makes one of the chapters of a\n"
         "recording (GH010123.MP4, GH020123.MP4; VID_0001.mp4, VID_0002.mp4), --group-by\n"
         "time starts another where more than MINUTES (default 30) pass between one\n"
         "recording's end and the next one's start. The options given go into every\n"
         "merge.\n";
}

// "4" gives 4 and "1e1" gives 10; "0" is below 1 and "2.5" differs from its int, so both raise.
int CountOf(const std::string &option, const std::string &value) {
  const std::optional<double> number = NumberOf(value);
  if (!number || *number < 1 || *number != static_cast<int>(*number))
    throw TUsageError(option + " takes a whole number from 1, not '" + value + "'");
  return static_cast<int>(*number);
}

}  // namespace velmora
