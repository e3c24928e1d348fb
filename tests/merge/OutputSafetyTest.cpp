// What a merge does to the files of its output folder: an existing output
// is kept, renamed around or replaced as the rule says; a stop or a failure
// leaves nothing under the output's name and no intermediate; a full disk
// says so; and what a killed merge left goes at the next merge, while what
// a running one made stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "JobFixture.h"
#include "libav/MainThread.h"
#include "merge/OutputClaims.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::JobFixture;

std::string Contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string &path, const std::string &contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

class OutputSafetyTest : public JobFixture {};

TEST_F(OutputSafetyTest, AnExistingOutputIsKeptUnderItsNameOrReplacedAsTheRuleSays) {
  struct Case {
    TFileExistsRule rule;
    const char *output;  // the name the merge's output gets
    bool kept;           // the earlier file is still there
  };
  const Case cases[] = {{TFileExistsRule::NewName, "ALL_a(New_1).avi", true},
                        {TFileExistsRule::Overwrite, "ALL_a.avi", false}};
  const std::vector<std::string> files = {ShortSource("a.mpg"), ShortSource("b.mpg")};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.output);
    fs::remove_all(outputFolder);
    fs::create_directories(outputFolder);
    Write(Out("ALL_a.avi"), "an earlier output");
    TMergePlan plan = Plan(0, files);
    plan.FileExists = c.rule;
    TMergeJob merge;
    test::RecordingListener ended;
    merge.SetListener(&ended);
    ASSERT_TRUE(merge.Start(plan));
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return ended.Result().has_value(); },
                                              std::chrono::seconds(100)));
    const TMergeResultRecord result = *ended.Result();
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done);
    EXPECT_EQ(result.OutputPath, Out(c.output));
    EXPECT_EQ(Contents(Out("ALL_a.avi")) == "an earlier output", c.kept);
    // Only outputs remain: no intermediate, no hidden file, no marker.
    std::vector<std::string> expected = {"ALL_a.avi"};
    if (c.kept) expected.insert(expected.begin(), c.output);
    EXPECT_EQ(OutputFiles(), expected);
  }
}

TEST_F(OutputSafetyTest, AStopInEachPhaseLeavesNothingOfTheMerge) {
  const std::vector<std::string> files = {LongSource("long.mpg"), ShortSource("b.mpg")};
  for (const bool encoding : {false, true}) {
    SCOPED_TRACE(encoding ? "final encode" : "sources");
    fs::remove_all(outputFolder);
    TMergeJob merge;
    merge.SourceConverter.SetProgressInterval(100);
    merge.JoinConverter.SetProgressInterval(100);
    test::RecordingListener events;
    merge.SetListener(&events);
    ASSERT_TRUE(merge.Start(Plan(0, files)));
    ASSERT_TRUE(TMainThread::WaitWhileServing(
        [&] {
          if (!encoding) return !events.Sources().empty() && events.Sources().back().Progress;
          const std::vector<TMergeProgressRecord> records = events.Records();
          return !records.empty() && records.back().Kind == TMergeStepKind::EncodeOutput &&
                 records.back().StepDone > 0;
        },
        std::chrono::seconds(100)));
    merge.Stop();
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return events.Result().has_value(); },
                                              std::chrono::seconds(100)));
    EXPECT_EQ(events.Result()->Outcome, TMergeOutcome::Stopped);
    // A stop while the sources convert keeps their intermediates for a run
    // that may follow; once none follows they go too.
    merge.RemoveLeftovers();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
  }
}

// A small file system of its own, full after a few hundred kilobytes (or
// what `size` gives it).
class FullDisk {
 public:
  explicit FullDisk(const std::string &folder, const char *size = "size=300k") : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size) == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount(folder_.c_str());
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(OutputSafetyTest, AFullDiskEndsTheMergeWithTheSystemsReasonAndLeavesNothing) {
  FullDisk disk(outputFolder);
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const TMergeResultRecord result =
      Run(Plan(0, {LongSource("long.mpg"), ShortSource("b.mpg")}));
  EXPECT_EQ(result.Outcome, TMergeOutcome::Failed);
  std::string reasons = result.FinalSetupError + result.FinalError + result.LibraryError;
  for (const TMergeSource &source : result.Sources) reasons += source.Error;
  EXPECT_NE(reasons.find("No space left on device"), std::string::npos) << reasons;
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
}

// The disk fills up while the intermediates are appended: the merge ends
// there with the system's reason, not with the check of a file short of a
// part, and leaves nothing of its own.
TEST_F(OutputSafetyTest, AFullDiskDuringTheAppendsEndsTheMergeWithTheSystemsReason) {
  FullDisk disk(outputFolder, "size=4m");
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  // Once the sources are converted, a file of the user's takes the rest.
  job.OnGate = [&](TMergeGate gate) {
    if (gate != TMergeGate::SourcesEnded) return;
    std::ofstream filler(Out("filler"), std::ios::binary);
    const std::string block(65536, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  };
  const TMergeResultRecord result =
      Run(Plan(0, {ShortSource("a.mpg"), ShortSource("b.mpg"), ShortSource("c.mpg")}));
  EXPECT_EQ(result.Outcome, TMergeOutcome::Failed);
  EXPECT_EQ(result.Failure, TMergeFailure::CannotWrite);
  EXPECT_NE(result.LibraryError.find("No space left on device"), std::string::npos)
      << result.LibraryError;
  EXPECT_FALSE(result.Checked);
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"filler"});
}

// Claims made by another process, which the test can end.
class ClaimingProcess {
 public:
  // Claims `names` in `folder`, then waits to be killed.
  ClaimingProcess(const std::string &folder, const std::vector<std::string> &names) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      TOutputClaims claims;
      claims.Begin(folder);
      std::string error;
      for (const std::string &name : names)
        claims.Claim((fs::path(folder) / name).string(), [](const std::string &) { return true; },
                     error);
      const char done = 1;
      if (::write(ready[1], &done, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    if (::read(ready[0], &done, 1) != 1) pid_ = -1;
    ::close(ready[0]);
  }
  ~ClaimingProcess() { Kill(); }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST_F(OutputSafetyTest, WhatAKilledMergeLeftGoesAndWhatARunningOneMadeStays) {
  fs::create_directories(outputFolder);
  ClaimingProcess other(outputFolder, {"a.mpg", ".ALL_a.part.avi", "b.mpg"});
  ASSERT_TRUE(other.Running());
  TOutputClaims next;
  next.Begin(outputFolder);  // as the next merge in that folder does
  std::vector<std::string> files = OutputFiles();
  ASSERT_EQ(files.size(), 4u);  // the three and the marker
  EXPECT_EQ(files[1].rfind(".velmora-merge-", 0), 0u) << files[1];
  other.Kill();
  // The user put a file of their own where one of the merge's was.
  fs::remove(Out("b.mpg"));
  Write(Out("b.mpg"), "the user's");
  Write(Out("c.mpg"), "not the merge's");
  next.Begin(outputFolder);
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"b.mpg", "c.mpg"}));
  EXPECT_EQ(Contents(Out("b.mpg")), "the user's");
}

TEST_F(OutputSafetyTest, AMergeKilledWhileWritingItsListLeavesNothingAtTheNext) {
  // Killed before the whole new list was renamed over the old one, or (as
  // a list written in place could be) with the list cut to nothing.
  struct Case {
    const char *what;
    bool renamed;  // the list is under its new name; else it is empty
    std::vector<std::string> left;
  };
  const Case cases[] = {{"new list not yet renamed", true, {}},
                        {"empty list", false, {"a.mpg"}}};  // nothing names a.mpg any more
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(outputFolder);
    fs::create_directories(outputFolder);
    ClaimingProcess killed(outputFolder, {"a.mpg"});
    ASSERT_TRUE(killed.Running());
    const std::vector<std::string> files = OutputFiles();
    ASSERT_EQ(files.size(), 2u);
    const std::string marker = Out(files[0]);
    ASSERT_EQ(files[0].rfind(".velmora-merge-", 0), 0u) << files[0];
    if (c.renamed)
      fs::rename(marker, marker + ".new");
    else
      fs::resize_file(marker, 0);
    // While the merge runs, what it made stays.
    RemoveDeadMergesLeftovers(outputFolder);
    EXPECT_EQ(OutputFiles().size(), 2u);
    killed.Kill();
    RemoveDeadMergesLeftovers(outputFolder);
    EXPECT_EQ(OutputFiles(), c.left);
  }
}

}  // namespace
}  // namespace velmora
