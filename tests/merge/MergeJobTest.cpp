// The merge job driven directly, as the window and the command line drive
// it: the events of a whole merge and its result record, a stop and a pause
// while the sources convert, the same in one pass, and merges that cannot
// start.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "JobFixture.h"
#include "libav/MainThread.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::JobFixture;

class MergeJobTest : public JobFixture {
 protected:
  // Whether a status of `state` was reported for source `index`.
  bool Reported(int index, TSourceState state) const {
    for (const TSourceStatus &status : events.Sources())
      if (status.Index == index && status.State == state) return true;
    return false;
  }
  // Waits until source `index` has reported progress.
  void WaitForProgressOf(int index) {
    std::atomic<bool> reported{false};
    events.OnSource = [&](const TSourceStatus &status) {
      if (status.Index == index && status.Progress) reported = true;
    };
    ASSERT_TRUE(
        TMainThread::WaitWhileServing([&] { return reported.load(); }, std::chrono::seconds(60)));
    events.OnSource = nullptr;
  }
};

TEST_F(MergeJobTest, AWholeMergeReportsEachStepAndEndsWithItsRecord) {
  const std::vector<std::string> files = {ShortSource("a.mpg"), ShortSource("b.mpg"),
                                          ShortSource("c.mpg")};
  const TMergeResultRecord result = Run(Plan(0, files));
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << int(result.Failure) << result.FinalError;
  EXPECT_EQ(events.Phases(),
            (std::vector<TMergePhase>{TMergePhase::Converting, TMergePhase::Joining,
                                      TMergePhase::Encoding, TMergePhase::Idle}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Reported(i, TSourceState::Finished)) << i;
  // One at a time: each source ends before the next one reports.
  const std::vector<TSourceStatus> statuses = events.Sources();
  for (std::size_t k = 1; k < statuses.size(); ++k)
    EXPECT_GE(statuses[k].Index, statuses[k - 1].Index);

  EXPECT_EQ(result.OutputPath, Out("ALL_a.avi"));
  EXPECT_TRUE(result.EndedAfterJoin);
  EXPECT_TRUE(result.Checked);
  EXPECT_TRUE(result.FinalFinished);
  EXPECT_NEAR(result.Check.durationUs, 3000000, result.Check.toleranceUs);
  ASSERT_EQ(result.Sources.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(result.Sources[i].Input.FileName, files[i]);
    EXPECT_NEAR(result.Sources[i].Media.DurationUs, 1000000, 60000) << i;
    EXPECT_EQ(result.Sources[i].IntermediatePath, Out(std::string(1, char('a' + i)) + ".mpg"));
    EXPECT_EQ(result.Sources[i].Error, "");
  }
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_a.avi"});  // the intermediates are gone
  EXPECT_EQ(job.Phase(), TMergePhase::Idle);
}

TEST_F(MergeJobTest, AStopWhileTheSourcesConvertKeepsTheirIntermediates) {
  job.SourceConverter.SetProgressInterval(100);
  const TMergePlan plan = Plan(0, {LongSource("long.mpg"), ShortSource("b.mpg")});
  ASSERT_TRUE(job.Start(plan));
  WaitForProgressOf(0);
  job.Stop();
  const TMergeResultRecord result = WaitForEnd();
  EXPECT_EQ(result.Outcome, TMergeOutcome::Stopped);
  EXPECT_FALSE(result.EndedAfterJoin);  // nothing follows a merge stopped this early
  EXPECT_TRUE(Reported(0, TSourceState::Stopped));
  EXPECT_FALSE(Reported(1, TSourceState::Finished));
  // The intermediates stay, so that the merge may be run again, with the
  // marker that names them; no output.
  std::vector<std::string> kept = OutputFiles();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].rfind(".velmora-merge-", 0), 0u) << kept[0];
  EXPECT_EQ(kept[1], "b.mpg");
  EXPECT_EQ(kept[2], "long.mpg");
  // They are of no use once no run follows.
  job.RemoveLeftovers();
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
}

TEST_F(MergeJobTest, PausedSourcesResumeAndTheMergeEnds) {
  job.SourceConverter.SetProgressInterval(100);
  ASSERT_TRUE(job.Start(Plan(0, {LongSource("long.mpg"), ShortSource("b.mpg")})));
  WaitForProgressOf(0);
  job.Pause();
  EXPECT_EQ(job.Phase(), TMergePhase::Paused);
  EXPECT_TRUE(job.Paused());
  EXPECT_TRUE(Reported(0, TSourceState::Paused));
  job.Resume();
  EXPECT_EQ(job.Phase(), TMergePhase::Converting);
  const TMergeResultRecord result = WaitForEnd();
  EXPECT_EQ(result.Outcome, TMergeOutcome::Done) << int(result.Failure);
  EXPECT_NEAR(result.Check.durationUs, 21000000, result.Check.toleranceUs);
}

// ---- One pass ------------------------------------------------------------------------

TEST_F(MergeJobTest, OnePassEncodesOnceAndEachSourceRowFollowsItsPart) {
  job.JoinConverter.SetProgressInterval(50);
  const std::vector<std::string> files = {ShortSource("a.mpg"), ShortSource("b.mpg"),
                                          ShortSource("c.mpg")};
  TMergePlan plan = Plan(0, files);
  plan.Road = TMergeRoad::OnePass;
  const TMergeResultRecord result = Run(plan);
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << int(result.Failure) << result.FinalError;
  EXPECT_EQ(result.Road, TMergeRoad::OnePass);
  EXPECT_EQ(events.Phases(), (std::vector<TMergePhase>{TMergePhase::Encoding, TMergePhase::Idle}));
  // The rows finish in order: a source's part ends before the next one's.
  std::vector<int> finished;
  for (const TSourceStatus &status : events.Sources())
    if (status.State == TSourceState::Finished) finished.push_back(status.Index);
  EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
  EXPECT_GT(events.JoinReports(), 0);
  EXPECT_TRUE(result.Checked);
  EXPECT_NEAR(result.Check.durationUs, 3000000, result.Check.toleranceUs);
  for (const TMergeSource &source : result.Sources) EXPECT_EQ(source.IntermediatePath, "");
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_a.avi"});  // no intermediate was made
}

TEST_F(MergeJobTest, OnePassPausesResumesAndStopsLeavingNothing) {
  job.JoinConverter.SetProgressInterval(100);
  TMergePlan plan = Plan(0, {LongSource("long.mpg"), ShortSource("b.mpg")});
  plan.Road = TMergeRoad::OnePass;
  ASSERT_TRUE(job.Start(plan));
  WaitForProgressOf(0);
  job.Pause();
  EXPECT_TRUE(job.Paused());
  EXPECT_TRUE(Reported(0, TSourceState::Paused));
  job.Resume();
  EXPECT_FALSE(job.Paused());
  EXPECT_TRUE(Reported(0, TSourceState::Converting));
  job.Stop();
  const TMergeResultRecord result = WaitForEnd();
  EXPECT_EQ(result.Outcome, TMergeOutcome::Stopped);
  EXPECT_TRUE(Reported(0, TSourceState::Stopped));
  EXPECT_FALSE(Reported(1, TSourceState::Finished));
  // Neither an output nor the record of one is left.
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
}

TEST_F(MergeJobTest, AMergeThatCannotStartEndsBeforePrepareReturns) {
  const std::string junk = (fs::path(sourceFolder) / "junk.avi").string();
  { std::ofstream(junk) << "not a media file"; }
  const std::string small =
      Source("small.mp4", {"-f", "lavfi", "-i", "testsrc2=s=176x144:d=1", "-c:v", "mpeg4"});
  const std::string large =
      Source("large.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:d=1", "-c:v", "mpeg4"});
  struct Case {
    const char *name;
    TMergePlan plan;
    TMergeFailure failure;
    std::string detail;  // a part of FailedPath, Detail or LibraryError
  };
  TMergePlan copy = Plan(4, {large, small});
  copy.Road = TMergeRoad::StreamCopy;
  // One pass makes each source an input of one encode, which takes so many.
  TMergePlan crowded =
      Plan(0, std::vector<std::string>(kMaxOnePassSources + 1, ShortSource("a.mpg")));
  crowded.Road = TMergeRoad::OnePass;
  const Case cases[] = {
      {"not media", Plan(0, {ShortSource("a.mpg"), junk}), TMergeFailure::CannotOpenSource, junk},
      {"streams differ", copy, TMergeFailure::StreamsDiffer, "picture size: 176x144, not 160x120"},
      {"too many for one pass", crowded, TMergeFailure::CannotSetUpSource,
       "one pass takes at most 128 sources"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMergeJob fresh;
    test::RecordingListener ended;
    fresh.SetListener(&ended);
    EXPECT_FALSE(fresh.Prepare(c.plan));
    // Reported already, on this thread.
    const std::optional<TMergeResultRecord> result = ended.Result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Outcome, TMergeOutcome::Failed);
    EXPECT_EQ(result->Failure, c.failure);
    const std::string said = result->FailedPath + result->Detail + result->LibraryError;
    EXPECT_NE(said.find(c.detail), std::string::npos) << said;
    EXPECT_FALSE(result->EndedAfterJoin);
    EXPECT_EQ(fresh.Phase(), TMergePhase::Idle);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{});  // nothing written
  }
}

}  // namespace
}  // namespace velmora
