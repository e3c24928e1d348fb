#include "tools/BatchRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "merge/OutputClaims.h"
#include "tools/BatchChild.h"
#include "tools/BatchLock.h"
#include "tools/BatchManifest.h"
#include "tools/BatchOutputs.h"
#include "tools/BatchReport.h"
#include "tools/BatchState.h"
#include "tools/JoinArguments.h"
#include "tools/JsonReader.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;
constexpr int kInterruptedStatus = 130;
// The merges run this very program again: by its path, so that they are
// listed under its name; through /proc/self/exe when that path is gone.
std::string ThisProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return !error && fs::exists(self, error) ? self.string() : "/proc/self/exe";
}

// What a merge's velmora-join report says.
struct TChildReport {
  bool Read = false;  // the line was a JSON object
  std::optional<std::int64_t> Status;
  std::string Outcome, Output, Check;
};

TChildReport ReadChildReport(const std::string &line) {
  TChildReport report;
  try {
    const TJsonValue object = ReadJson(line);
    if (object.Kind != TJsonValue::TKind::Object) return report;
    report.Read = true;
    const auto text = [&](const char *key) {
      const TJsonValue *value = object.Find(key);
      return value && value->Kind == TJsonValue::TKind::String ? value->Text : std::string();
    };
    if (const TJsonValue *status = object.Find("status")) report.Status = status->Whole();
    report.Outcome = text("outcome");
    report.Output = text("output");
    report.Check = text("check");
  } catch (const TJsonError &) {
  }
  return report;
}

// The lines of velmora-join's usage text.
std::set<std::string> UsageLines() {
  std::set<std::string> lines;
  std::istringstream in(JoinUsage());
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// The records of a merge that starts, and of one whose output is finished.
TStateRecord StartedRecord(const TBatchMerge &merge) {
  TStateRecord record;
  record.Merge = merge.Number;
  record.Identity = merge.Identity;
  record.Stage = TStateRecord::TStage::Started;
  record.At = UtcNow();
  record.Before = TOutputNames(merge).Existing();
  return record;
}
TStateRecord DoneRecord(const TBatchMerge &merge, const std::string &output,
                        const TOutputPrint &print, const std::string &check) {
  TStateRecord record;
  record.Merge = merge.Number;
  record.Identity = merge.Identity;
  record.Stage = TStateRecord::TStage::Done;
  record.At = UtcNow();
  record.Output = output;
  record.Print = print;
  record.Check = check;
  return record;
}

// A merge whose velmora-join runs.
struct TRunning {
  const TBatchMerge *Merge = nullptr;
  TFileLock Lock;
  std::unique_ptr<TChildProcess> Child;
  std::string Report;  // the last line it printed on stdout
};

class TBatchRun {
 public:
  TBatchRun(const TBatchCommand &command, const TBatchManifest &manifest)
      : command_(command),
        manifest_(manifest),
        state_(manifest.Path, command.ShardIndex, command.ShardCount),
        locks_(BatchLockFolder(manifest.Path)) {}

  int Run();

 private:
  std::string Tag(const TBatchMerge &merge) const {
    return "[merge " + std::to_string(merge.Number) + "/" +
           std::to_string(manifest_.Merges.size()) + "] ";
  }
  void Say(const TBatchMerge &merge, const std::string &text) const {
    std::fprintf(stderr, "%s%s\n", Tag(merge).c_str(), text.c_str());
  }
  static void Print(const std::string &line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  // A report of a merge the batch ended itself; its sources are finished
  // when it has an output.
  void ReportOwn(const TBatchMerge &merge, std::optional<int> status, const std::string &outcome,
                 const std::string &message, const std::string &output = {},
                 const std::string &check = {}) const {
    TOwnReport report;
    report.Status = status;
    report.Outcome = outcome;
    report.Output = output;
    report.Check = check;
    report.Message = message;
    report.Sources = merge.Sources;
    report.SourceState = output.empty() ? "waiting" : "finished";
    Print(OwnReportLine(merge.Number, report));
  }

  void Begin(const TBatchMerge &merge);
  bool SettledEarlier(const TBatchMerge &merge);
  void Finish(TRunning &running);
  void Fail(const TBatchMerge &merge, const std::string &why, std::optional<int> status);
  void StopAll(int signal);
  void Serve(int signals);
  int ExitStatus() const;

  const TBatchCommand &command_;
  const TBatchManifest &manifest_;
  TBatchState state_;
  const std::string locks_;
  std::vector<std::unique_ptr<TRunning>> running_;
  TBatchCounts counts_;
  int stopSignal_ = 0;  // the signal that stopped the run
  std::string fatal_;   // why the run cannot go on (its state cannot be written)
  const std::set<std::string> usage_ = UsageLines();
  // The merges that had started without an end recorded when the run began.
  std::set<std::string> unrecorded_;
  const std::string program_ = ThisProgram();
};

void TBatchRun::Fail(const TBatchMerge &merge, const std::string &why, std::optional<int> status) {
  Say(merge, why);
  ReportOwn(merge, status, "failed", why);
  ++counts_.Failed;
}

// A merge an earlier run finished: its recorded output is unchanged, or a run
// died after its output got its name but before the run recorded it. True
// when it was, and is now reported.
bool TBatchRun::SettledEarlier(const TBatchMerge &merge) {
  const std::vector<TStateRecord> records = state_.ReadAll();
  std::vector<std::string> taken;  // outputs recorded for other merges
  const TStateRecord *started = nullptr;
  std::string output, check;
  for (const TStateRecord &record : records) {
    const bool same = record.Identity == merge.Identity;
    if (record.Stage == TStateRecord::TStage::Done) {
      if (!same) taken.push_back(record.Output);
      if (same && output.empty() && PrintOfOutput(record.Output) == record.Print)
        output = record.Output, check = record.Check;
    } else if (same && !started) {
      started = &record;
    }
  }
  if (output.empty() && started) {
    output = UnrecordedOutput(TOutputNames(merge), started->Before, taken);
    if (output.empty()) return false;
    // Another merge that had started unrecorded when this run began, into
    // the same folder under the same names, may have made it: no telling
    // whose it is, and it is merged again.
    const std::string name = fs::path(output).filename().string();
    for (const TBatchMerge &other : manifest_.Merges)
      if (other.Identity != merge.Identity && unrecorded_.contains(other.Identity) &&
          other.OutputFolder == merge.OutputFolder && TOutputNames(other).Matches(name))
        return false;
    // Only an output that passed its check gets its name.
    check = "passed";
    state_.Put(DoneRecord(merge, output, PrintOfOutput(output), check));
    Say(merge, "the output an earlier run made is kept: " + output);
  }
  if (output.empty()) return false;
  Say(merge, "skipped: done in an earlier run: " + output);
  ReportOwn(merge, 0, "skipped", "done in an earlier run", output, check == "none" ? "" : check);
  ++counts_.Earlier;
  return true;
}

void TBatchRun::Begin(const TBatchMerge &merge) {
  if (!merge.Error.empty()) return Fail(merge, merge.Error, kUsageStatus);
  auto running = std::make_unique<TRunning>();
  running->Merge = &merge;
  running->Lock = TFileLock((fs::path(locks_) / ("merge-" + merge.Identity + ".lock")).string(),
                            TFileLock::TWait::No);
  if (running->Lock.Failed())
    return Fail(merge, "cannot lock the merge: " + running->Lock.Error(), {});
  if (!running->Lock.Held()) {
    Say(merge, "skipped: running in another run");
    ReportOwn(merge, std::nullopt, "skipped", "running in another run");
    ++counts_.Elsewhere;
    return;
  }
  try {
    if (SettledEarlier(merge)) return;
    state_.Put(StartedRecord(merge));
  } catch (const TStateError &error) {
    fatal_ = error.what();
    return Fail(merge, fatal_, {});
  }
  std::vector<std::string> argv = {"velmora-join"};
  argv.insert(argv.end(), merge.Arguments.begin(), merge.Arguments.end());
  running->Child = std::make_unique<TChildProcess>(program_, argv);
  if (!running->Child->Started()) {
    Fail(merge, running->Child->Error(), {});
    try {
      state_.Forget(merge.Identity);
    } catch (const TStateError &error) {
      fatal_ = error.what();
    }
    return;
  }
  Say(merge,
      "started: " + std::to_string(merge.Sources.size()) + " files into " + merge.OutputFolder);
  running_.push_back(std::move(running));
}

void TBatchRun::Finish(TRunning &running) {
  const TBatchMerge &merge = *running.Merge;
  TChildProcess &child = *running.Child;
  const TChildReport report = ReadChildReport(running.Report);
  const TOutputPrint print = PrintOfOutput(report.Output);
  // velmora-join's status 0 says the output passed its check; a road that
  // reports no check of its own (null) is taken at that word.
  const bool passed = child.ExitStatus() == 0 && report.Status == 0 && report.Outcome == "done" &&
                      (report.Check == "passed" || report.Check.empty()) && print.Size >= 0;
  std::string ended = child.EndSignal() ? "ended by signal " + std::to_string(child.EndSignal())
                                        : "ended with status " + std::to_string(child.ExitStatus());
  if (report.Read)
    Print(ChildReportLine(merge.Number, running.Report));
  else
    ReportOwn(merge, child.EndSignal() ? std::nullopt : std::optional<int>(child.ExitStatus()),
              "failed", "the merge " + ended + " without a report");
  try {
    if (passed) {
      ++counts_.Done;
      state_.Put(
          DoneRecord(merge, report.Output, print, report.Check.empty() ? "none" : report.Check));
      return;
    }
    // A merge that reported its end published nothing; one that did not may
    // have, and its start stays recorded for the next run to look.
    if (report.Read) state_.Forget(merge.Identity);
  } catch (const TStateError &error) {
    fatal_ = error.what();
    Say(merge, fatal_);
    if (passed) return;
  }
  // Stopped also when the stop came before it could take its own Ctrl+C.
  const bool interrupted = child.ExitStatus() == kInterruptedStatus || child.EndSignal() == SIGINT;
  if (report.Outcome == "stopped" || (stopSignal_ && interrupted)) {
    ++counts_.Stopped;
    return;
  }
  if (!report.Read) Say(merge, "failed: the merge " + ended + " without a report");
  ++counts_.Failed;
}

void TBatchRun::StopAll(int signal) {
  if (stopSignal_) {
    // A second stop ends the batch at once; its merges die with it, and the
    // next run removes what they left.
    std::fprintf(stderr, "velmora-join: stopped at once\n");
    ::_exit(128 + stopSignal_);
  }
  stopSignal_ = signal;
  std::fprintf(stderr, "velmora-join: stopping the running merges\n");
  for (const auto &running : running_) running->Child->Interrupt();
}

// Waits for a signal or a merge's output and hands it on; finishes the
// merges that ended.
void TBatchRun::Serve(int signals) {
  std::vector<pollfd> fds = {{signals, POLLIN, 0}};
  for (const auto &running : running_)
    for (const int fd : {running->Child->OutputFd(), running->Child->ErrorFd()})
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
  signalfd_siginfo info{};
  while (::read(signals, &info, sizeof info) == sizeof info)
    if (info.ssi_signo == SIGINT || info.ssi_signo == SIGTERM)
      StopAll(static_cast<int>(info.ssi_signo));
  for (auto it = running_.begin(); it != running_.end();) {
    TRunning &running = **it;
    TChildProcess &child = *running.Child;
    const bool ended = child.Ended();
    // After its end whatever it wrote is in the pipes: read to the last line.
    child.ReadErrors([&](std::string_view line) {
      // A merge refused for its arguments prints the usage after its reason;
      // the batch's log keeps the reason alone.
      if (!usage_.contains(std::string(line))) Say(*running.Merge, std::string(line));
    });
    child.ReadOutput([&](std::string_view line) {
      if (line.find_first_not_of(" \t\r") != std::string_view::npos) running.Report = line;
    });
    if (!ended) {
      ++it;
      continue;
    }
    Finish(running);
    it = running_.erase(it);
  }
}

int TBatchRun::ExitStatus() const {
  if (stopSignal_) return 128 + stopSignal_;
  if (!fatal_.empty() || counts_.Failed > 0 || counts_.Elsewhere > 0) return kFailedStatus;
  return 0;
}

int TBatchRun::Run() {
  std::vector<const TBatchMerge *> merges;
  for (const TBatchMerge &merge : manifest_.Merges)
    if ((merge.Number - command_.ShardIndex) % command_.ShardCount == 0 &&
        merge.Number >= command_.ShardIndex)
      merges.push_back(&merge);
  counts_.Merges = static_cast<int>(merges.size());
  try {
    const std::vector<TStateRecord> records = state_.ReadAll();
    for (const TStateRecord &record : records)
      if (record.Stage == TStateRecord::TStage::Started) unrecorded_.insert(record.Identity);
    for (const TStateRecord &record : records)
      if (record.Stage == TStateRecord::TStage::Done) unrecorded_.erase(record.Identity);
  } catch (const TStateError &error) {
    std::fprintf(stderr, "velmora-join: %s\n", error.what());
    return kFailedStatus;
  }
  // What merges that died left in the output folders goes before anything
  // starts, also from folders no merge of this run writes into again.
  std::set<std::string> folders;
  for (const TBatchMerge *merge : merges)
    if (merge->Error.empty()) folders.insert(merge->OutputFolder);
  for (const std::string &folder : folders) RemoveDeadMergesLeftovers(folder);

  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGCHLD}) sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  const int signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    std::fprintf(stderr, "velmora-join: cannot watch for signals: %s\n", std::strerror(errno));
    return kFailedStatus;
  }
  std::size_t next = 0;
  for (;;) {
    while (!stopSignal_ && fatal_.empty() && next < merges.size() &&
           running_.size() < static_cast<std::size_t>(command_.Parallel))
      Begin(*merges[next++]);
    if (running_.empty()) break;
    Serve(signals);
  }
  ::close(signals);
  counts_.NotStarted = static_cast<int>(merges.size() - next);
  if (!fatal_.empty()) std::fprintf(stderr, "velmora-join: %s\n", fatal_.c_str());
  std::fprintf(stderr, "%s\n", SummaryLine(counts_).c_str());
  // The lock folder goes when no run uses it; a run that starts meanwhile
  // makes it again.
  std::error_code error;
  fs::remove(locks_, error);
  return ExitStatus();
}

}  // namespace

int RunBatch(const TBatchCommand &command) {
  TBatchManifest manifest;
  try {
    manifest = ReadManifest(command.Manifest, fs::current_path().string());
  } catch (const TManifestError &error) {
    std::fprintf(stderr, "velmora-join: %s\n", error.what());
    return kUsageStatus;
  }
  std::error_code error;
  fs::create_directories(BatchLockFolder(manifest.Path), error);
  if (error) {
    std::fprintf(stderr, "velmora-join: cannot make the lock folder %s: %s\n",
                 BatchLockFolder(manifest.Path).c_str(), error.message().c_str());
    return kFailedStatus;
  }
  return TBatchRun(command, manifest).Run();
}

}  // namespace velmora
