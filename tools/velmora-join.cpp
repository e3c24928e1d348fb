// velmora-join: the merge without a display. It turns its arguments into a
// merge plan (the preset and the quality boxes' entries matched as the
// window's boxes offer them), runs the merge job and prints from the job's
// events; Ctrl+C stops the job as a confirmed stop in the window does.
//   velmora-join [options] FILE...     velmora-join --list-presets [N]
// Exit status: 0 when the output exists and passed its check, 1 when the
// merge or the check failed, 2 for a malformed command line, 130 after
// Ctrl+C (a second Ctrl+C ends the program at once).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/MergeResultText.h"
#include "libav/LibraryLogLevel.h"
#include "libav/MainThread.h"
#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/FileNames.h"
#include "merge/ListedSource.h"
#include "merge/MergeJob.h"
#include "merge/MergePlanReport.h"
#include "merge/PresetChoice.h"
#include "merge/SourceDescriptions.h"
#include "merge/SourceOrder.h"
#include "merge/WorkCost.h"
#include "tools/BatchCommand.h"
#include "tools/CommandLinePlatform.h"
#include "tools/JoinArguments.h"
#include "tools/JoinListener.h"
#include "tools/JoinPlan.h"
#include "tools/JoinProgress.h"
#include "tools/JoinReport.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kUsageStatus = 2;
constexpr int kFailedStatus = 1;
constexpr int kInterruptedStatus = 130;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

std::atomic<bool> gInterrupted{false};
// What --json reports at the end.
TJoinReport gReport;
// --plan printed its plan (with --json, its JSON object).
bool gPlanPrinted = false;

// Ctrl+C is taken by a thread of its own: the first asks for a stop, the
// second ends the program at once. Called before any other thread exists,
// so that every thread leaves SIGINT to it.
void WatchInterrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (int count = 0;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (count++ > 0) _exit(kInterruptedStatus);
      gInterrupted = true;
      TMainThread::NotifyWaiters();
    }
  }).detach();
}

int UsageError(const std::string &message) {
  gReport.Message = message;
  std::fprintf(stderr, "velmora-join: %s\n%s", message.c_str(), JoinUsage());
  return kUsageStatus;
}

// The value each quality box's option was given, by the box's field.
struct TBoxArgument {
  const char *Option;
  std::string TJoinArguments::*Value;
};
const TBoxArgument kBoxArguments[] = {
    {"--video-quality", &TJoinArguments::VideoQuality},
    {"--audio-quality", &TJoinArguments::AudioQuality},
    {"--frame-rate", &TJoinArguments::FrameRate},
    {"--aspect", &TJoinArguments::Aspect},
    {"--size", &TJoinArguments::FrameSize},
};
static_assert(std::size(kBoxArguments) == std::size(kBoxFields));

// What follows the merge for each --after value.
struct TAfterChoice {
  const char *Value;
  TAfterAction Action;
};
constexpr TAfterChoice kAfterChoices[] = {{"none", TAfterAction::Nothing},
                                          {"shutdown", TAfterAction::ShutDown},
                                          {"open", TAfterAction::OpenFolder}};

// What a path that is no media file is.
struct TKindText {
  TFileKind Kind;
  const char *Text;
};
constexpr TKindText kKindTexts[] = {
    {TFileKind::Missing, "no such file"},
    {TFileKind::Folder, "a folder, not a media file"},
    {TFileKind::Pipe, "a pipe, not a media file"},
    {TFileKind::Device, "a device, not a media file"},
    {TFileKind::Socket, "a socket, not a media file"},
};

std::string KindText(TFileKind kind) {
  for (const TKindText &entry : kKindTexts)
    if (entry.Kind == kind) return entry.Text;
  return "not a regular file";
}

// Entries that start with no number are listed with their place.
bool Numbered(const std::vector<std::string> &entries) {
  for (const std::string &entry : entries)
    if (!entry.empty() && entry[0] >= '0' && entry[0] <= '9') return true;
  return false;
}

int ListPresets(const std::string &which) {
  const std::vector<std::string> names = OutputPresetNames();
  if (which.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i) std::printf("%2zu  %s\n", i, names[i].c_str());
    return 0;
  }
  const int preset = MatchPreset(names, which);
  if (preset < 0) return UsageError("unknown preset '" + which + "'");
  std::printf("%d  %s\n", preset, names[preset].c_str());
  const TPresetBoxes boxes = PresetBoxes(preset, "");
  for (std::size_t b = 0; b < std::size(kBoxFields); ++b) {
    const TBoxFill &box = boxes.*kBoxFields[b].Box;
    std::printf("%s (* default):\n", kBoxArguments[b].Option);
    const bool numbered = Numbered(*box.Items);
    for (std::size_t i = 0; i < box.Items->size(); ++i) {
      const char *mark = static_cast<int>(i) == box.Default ? "*" : " ";
      if (numbered)
        std::printf("  %s %s\n", mark, (*box.Items)[i].c_str());
      else
        std::printf("  %s %zu  %s\n", mark, i + 1, (*box.Items)[i].c_str());
    }
  }
  return 0;
}

std::string Joined(const std::vector<std::string> &entries) {
  std::string text;
  for (const std::string &entry : entries) text += "\n  " + entry;
  return text;
}

std::string OutputLine(const TMergeResultRecord &result) {
  char text[96];
  std::snprintf(text, sizeof text, ", duration %.2f s, size %lld bytes",
                static_cast<double>(result.Check.durationUs) / 1e6,
                static_cast<long long>(result.Check.sizeBytes));
  return "output: " + PrintableText(result.OutputPath) + text;
}

// The output folder with its missing parents; says why not.
bool MakeOutputFolder(const fs::path &folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (fs::is_directory(folder, error)) return true;
  gReport.Message = "cannot make the output folder " + folder.string();
  std::fprintf(stderr, "velmora-join: %s\n", gReport.Message.c_str());
  return false;
}

// What follows a merge that ended through its join.
void AfterTheMerge(const TMergePlan &plan, TCommandLinePlatform &platform) {
  if (plan.After == TAfterAction::ShutDown && !platform.Shutdown())
    std::fprintf(stderr, "velmora-join: the computer could not be shut down\n");
  if (plan.After == TAfterAction::OpenFolder && !platform.ShellOpen(plan.OutputFolder))
    std::fprintf(stderr, "velmora-join: cannot open the folder %s\n", plan.OutputFolder.c_str());
}

// Runs the merge (`started`: it runs already) and reports it until it ends.
int RunMerge(TMergeJob &job, const TMergePlan &plan, TJoinListener &listener,
             TCommandLinePlatform &platform, bool started) {
  TMergeProgress progress(stderr, isatty(STDERR_FILENO) != 0);
  if (!started && !job.Start(plan)) {
    gReport.Result = job.LastResult();
    gReport.Message = MergeEndText(*gReport.Result);
    progress.Finish(gReport.Message);
    return kFailedStatus;
  }
  bool stopAsked = false;
  for (;;) {
    TMainThread::WaitWhileServing(
        [&] { return listener.TakeChanged() || (gInterrupted && !stopAsked); }, kRedrawInterval);
    progress.Show(listener.View(), {});
    if (const std::optional<TMergeResultRecord> result = listener.Result()) {
      gReport.Result = result;
      gReport.States = listener.Statuses();
      if (result->Outcome != TMergeOutcome::Done) gReport.Message = MergeEndText(*result);
      if (!result->Fallback.empty())
        std::fprintf(stderr, "velmora-join: the smart join went through one pass instead: %s\n",
                     result->Fallback.c_str());
      // A source read short: the output is kept, but it lacks part of it.
      for (std::size_t i = 0; i < result->Sources.size(); ++i)
        if (ReadShort(result->Sources[i]))
          std::fprintf(stderr,
                       "velmora-join: warning: source %zu (%s) is incomplete: only %.1f s of "
                       "its %.1f s could be read\n",
                       i + 1, PrintableText(fs::path(result->Sources[i].Input.FileName).filename())
                                  .c_str(),
                       result->Sources[i].ReadUs / 1e6, result->Sources[i].Media.DurationUs / 1e6);
      if (result->EndedAfterJoin) AfterTheMerge(plan, platform);
      if (result->Outcome == TMergeOutcome::DoneWithWarnings) {
        progress.Finish(OutputLine(*result));
        return kFailedStatus;
      }
      if (result->Outcome == TMergeOutcome::Done) {
        if (result->StopCameLate)
          std::fprintf(stderr, "velmora-join: the output was complete when the stop came; it is "
                               "kept\n");
        progress.Finish(OutputLine(*result));
        return 0;
      }
      if (result->Outcome == TMergeOutcome::Stopped) {
        progress.Finish("stopped");
        return gInterrupted ? kInterruptedStatus : kFailedStatus;
      }
      progress.Finish(MergeEndText(*result));
      return kFailedStatus;
    }
    if (gInterrupted && !stopAsked) {
      stopAsked = true;
      job.Stop();
    }
  }
}

// The join without re-encoding: false with the exit status when it cannot
// be taken (and `orMerge` does not ask for the normal merge instead).
bool PrepareStreamCopy(TMergeJob &job, TMergePlan &plan, bool orMerge, int &status) {
  const TMergeRoad reencoded = plan.Road;
  plan.Road = TMergeRoad::StreamCopy;
  if (job.Prepare(plan)) {
    std::fprintf(stderr, "[copy] joining %zu files without re-encoding\n", plan.Sources.size());
    return true;
  }
  const TMergeResultRecord result = job.LastResult();
  gReport.Result = result;
  gReport.Message =
      result.Failure == TMergeFailure::StreamsDiffer ? result.Detail : result.LibraryError;
  if (result.Failure != TMergeFailure::StreamsDiffer) {
    std::fprintf(stderr, "velmora-join: %s\n", result.LibraryError.c_str());
    status = kFailedStatus;
    return false;
  }
  std::fprintf(stderr, "velmora-join: cannot join without re-encoding: %s\n",
               result.Detail.c_str());
  if (!orMerge) {
    status = kUsageStatus;
    return false;
  }
  std::fprintf(stderr, "velmora-join: merging with re-encoding instead\n");
  gReport.States.clear();
  gReport.Result.reset();
  gReport.Message.clear();
  plan.Road = reencoded;
  status = -1;
  return false;
}

// What a copy request on the command line asks for.
TCopyRequest CopyRequestOf(const std::string &copy) {
  if (copy.empty()) return TCopyRequest::None;
  if (copy == "smart") return TCopyRequest::Smart;
  return copy == "auto" ? TCopyRequest::OrReencode : TCopyRequest::Only;
}

// --plan: the files opened only to describe them, and what the merge would
// do printed; nothing is written. A file that cannot be opened, or a copy
// alone that cannot be made, ends it as it ends the merge, with the same
// words, but with status 2: the plan says so before anything is tried.
int ShowPlan(TMergePlan &plan, const TJoinArguments &args) {
  std::string problem;
  if (!LoadCopyJoinLibraries(problem)) {
    gReport.Message = problem;
    std::fprintf(stderr, "velmora-join: %s\n", problem.c_str());
    return kFailedStatus;
  }
  // Each file's line says what is wrong with it: of the library's own
  // words only its errors go to the terminal.
  SetLibraryLogLevel(0);
  const bool opened = DescribeSources(plan);
  std::string mismatch;
  const TCopyRequest request = CopyRequestOf(args.Copy);
  TSmartPlan smart;
  if (opened && request == TCopyRequest::Smart && !MakeSmartPlan(plan, smart, problem)) {
    gReport.Message = problem;
    std::fprintf(stderr, "velmora-join: %s\n", problem.c_str());
    return kUsageStatus;
  }
  if (opened && request != TCopyRequest::None && request != TCopyRequest::Smart) {
    std::vector<std::string> paths;
    for (const TMergeSource &source : plan.Sources) paths.push_back(source.Input.FileName);
    mismatch = CopyJoinMismatch(paths, FinalExtension(plan.Preset));
  }
  const TMergePlanReport report =
      PlanReport(plan, ChooseRoad(request, mismatch, plan.Road),
                 opened && request == TCopyRequest::Smart ? &smart : nullptr);
  std::string line;  // what the merge would print as its end
  if (!opened) {
    const auto failed = std::find_if(plan.Sources.begin(), plan.Sources.end(),
                                     [](const TMergeSource &s) { return !s.Error.empty(); });
    TMergeResultRecord result;
    result.Outcome = TMergeOutcome::Failed;
    result.Failure = TMergeFailure::CannotOpenSource;
    result.FailedPath = failed->Input.FileName;
    result.LibraryError = failed->Error;
    gReport.Message = line = MergeEndText(result);
  } else if (!report.Road.Possible) {
    gReport.Message = report.Road.Mismatch;
    line = "velmora-join: cannot join without re-encoding: " + report.Road.Mismatch;
  }
  const int status = line.empty() ? 0 : kUsageStatus;
  if (args.Json)
    std::printf("%s\n", PlanJson(report, status, gReport.Message).c_str());
  else
    std::fputs(PlanTable(report).c_str(), stdout);
  std::fflush(stdout);
  gPlanPrinted = true;
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
  return status;
}

int Join(const TJoinArguments &args) {
  if (args.ListPresets) return ListPresets(args.ListedPreset);
  TMergePlan plan;
  plan.Preset = MatchPreset(OutputPresetNames(), args.Preset.empty() ? "0" : args.Preset);
  if (plan.Preset < 0)
    return UsageError("unknown preset '" + args.Preset +
                      "' (velmora-join --list-presets lists them)");
  ChoosePreset(plan, plan.Preset);
  const TPresetBoxes boxes = PresetBoxes(plan.Preset, plan.Settings.TvNorm);
  for (std::size_t b = 0; b < std::size(kBoxFields); ++b) {
    const std::string &value = args.*kBoxArguments[b].Value;
    if (value.empty()) continue;
    const TValueList &items = *(boxes.*kBoxFields[b].Box).Items;
    const int entry = MatchBoxEntry(items, value);
    if (entry < 0)
      return UsageError("'" + value + "' is not an entry of " + kBoxArguments[b].Option +
                        " for preset " + std::to_string(plan.Preset) +
                        "; its entries are:" + Joined(items));
    plan.Quality.*kBoxFields[b].Choice = items[entry];
  }
  plan.Chapters = !args.NoChapters;
  const int processors = OnlineProcessors();
  const int jobs = args.Jobs.empty() ? processors : CountOf("--jobs", args.Jobs);
  plan.Concurrency = std::min(jobs, kMaxConcurrency);
  plan.CodecThreads =
      args.Threads.empty() ? TCustomFFmpeg::kLibraryThreads : CountOf("--threads", args.Threads);
  plan.KeepAspect = args.Fit == "pad";
  plan.Road = args.OnePass ? TMergeRoad::OnePass : TMergeRoad::Intermediates;
  if (args.Copy == "smart") plan.Road = TMergeRoad::Smart;
  plan.FileExists = args.Overwrite ? TFileExistsRule::Overwrite : TFileExistsRule::NewName;
  for (const TAfterChoice &after : kAfterChoices)
    if (args.After == after.Value) plan.After = after.Action;

  std::vector<std::string> files;
  for (const std::string &file : args.Files) {
    if (const TFileKind kind = KindOfFile(file); kind != TFileKind::Regular)
      return UsageError(KindText(kind) + ": " + PrintableText(file));
    files.push_back(fs::absolute(file).lexically_normal().string());
  }
  if (!args.Sort.empty()) {
    // The recording times are read from the files' tags, with the libraries.
    std::string problem;
    if (args.Sort == "time") LoadCopyJoinLibraries(problem);
    std::vector<std::string> sorted;
    for (const std::size_t i :
         SourceOrder(files, args.Sort == "name" ? TSourceSort::Name : TSourceSort::Time))
      sorted.push_back(files[i]);
    files = sorted;
  }
  const fs::path folder =
      fs::absolute(args.OutputFolder.empty() ? fs::current_path() : fs::path(args.OutputFolder))
          .lexically_normal();
  plan.OutputFolder = folder.string();
  gReport.Sources = files;
  if (plan.Road == TMergeRoad::OnePass &&
      files.size() > static_cast<std::size_t>(kMaxOnePassSources)) {
    // One pass joins the sources as inputs of one encode, which takes so many.
    plan.Road = TMergeRoad::Intermediates;
    std::fprintf(stderr,
                 "velmora-join: one pass takes at most %d files; these %zu are merged through "
                 "intermediates\n",
                 kMaxOnePassSources, files.size());
  }
  ListSources(plan, files);
  if (args.Plan) return ShowPlan(plan, args);

  TCommandLinePlatform platform(plan.After == TAfterAction::ShutDown);
  TJoinListener listener(files);
  TMergeJob job;
  job.SetListener(&listener);
  if (!args.Copy.empty() && plan.Road != TMergeRoad::Smart) {
    int status = 0;
    if (PrepareStreamCopy(job, plan, args.Copy == "auto", status)) {
      job.Run();
      return RunMerge(job, plan, listener, platform, true);
    }
    if (status >= 0) return status;
    listener.Reset();
  }
  if (!MakeOutputFolder(folder)) return kFailedStatus;
  if (gInterrupted) return kInterruptedStatus;
  return RunMerge(job, plan, listener, platform, false);
}

}  // namespace

int main(int argc, char *argv[]) {
  // Many merges (--batch, --make-batch) are a form of their own.
  if (const std::vector<std::string> words(argv + 1, argv + argc); IsBatchCommand(words))
    return RunBatchCommand(words);
  TJoinArguments args;
  try {
    args = ReadJoinArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const TUsageError &error) {
    return UsageError(error.what());
  }
  if (args.Help) {
    std::fputs(JoinUsage(), stdout);
    return 0;
  }
  WatchInterrupts();
  TMainThread::Init();
  const int status = Join(args);
  // A plan prints its own JSON; one refused before it was made says why in
  // the plan's form.
  if (args.Json && args.Plan && !gPlanPrinted) {
    std::printf("%s\n", PlanJson({}, status, gReport.Message).c_str());
    std::fflush(stdout);
  } else if (args.Json && !args.Plan) {
    std::printf("%s\n", JoinReportJson(gReport, status).c_str());
    std::fflush(stdout);
  }
  return status;
}
