// The merge job driven directly, as the window and the command line drive
// it: the events and the result record of a whole merge on each road, pause,
// resume and stop on each road, a stop that arrives as the merge ends at
// each of its boundaries, and merges that cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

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
  // The last status reported for source `index`.
  TSourceStatus LastOf(int index) const {
    TSourceStatus last;
    for (const TSourceStatus &status : events.Sources())
      if (status.Index == index) last = status;
    return last;
  }
  // Waits until source `index` has reported progress.
  void WaitForProgressOf(int index) {
    ASSERT_TRUE(TMainThread::WaitWhileServing(
        [&] {
          for (const TSourceStatus &status : events.Sources())
            if (status.Index == index && status.Progress) return true;
          return false;
        },
        std::chrono::seconds(60)));
  }
  // The progress records never go back: steps, the share done, the steps'
  // count; the working time grows.
  static void ExpectRecordsGoOn(const std::vector<TMergeProgressRecord> &records, int steps) {
    ASSERT_FALSE(records.empty());
    for (std::size_t k = 0; k < records.size(); ++k) {
      EXPECT_EQ(records[k].Steps, steps) << k;
      EXPECT_GE(records[k].Step, 1) << k;
      EXPECT_LE(records[k].Step, steps) << k;
      if (k == 0) continue;
      EXPECT_GE(records[k].Step, records[k - 1].Step) << k;
      EXPECT_GE(records[k].Done, records[k - 1].Done) << k;
      EXPECT_GE(records[k].ElapsedSeconds, records[k - 1].ElapsedSeconds) << k;
    }
  }
  // A plan of `road` for `files` (the default preset); a copy of MPEG-1
  // sources (of the smart road too, whose sources here all match) goes into
  // an MPEG file.
  TMergePlan RoadPlan(TMergeRoad road, const std::vector<std::string> &files) const {
    const bool copies = road == TMergeRoad::StreamCopy || road == TMergeRoad::Smart;
    TMergePlan plan = Plan(copies ? 1 : 0, files);
    plan.Road = road;
    return plan;
  }
};

// Each road as a row: its steps for three sources, and the phases it passes.
struct RoadCase {
  const char *name;
  TMergeRoad road;
  int steps;
  std::vector<TMergePhase> phases;
  TMergeStepKind firstKind;
};
const RoadCase kRoads[] = {
    {"intermediates", TMergeRoad::Intermediates, 5,
     {TMergePhase::Converting, TMergePhase::Joining, TMergePhase::Encoding, TMergePhase::Idle},
     TMergeStepKind::ConvertSource},
    {"one pass", TMergeRoad::OnePass, 3, {TMergePhase::Encoding, TMergePhase::Idle},
     TMergeStepKind::EncodeSource},
    {"stream copy", TMergeRoad::StreamCopy, 3, {TMergePhase::Encoding, TMergePhase::Idle},
     TMergeStepKind::CopySource},
    {"smart", TMergeRoad::Smart, 3, {TMergePhase::Encoding, TMergePhase::Idle},
     TMergeStepKind::CopySource},
};

TEST_F(MergeJobTest, EveryRoadReportsItsStepsInOrderAndEndsWithItsCheckedOutput) {
  for (const RoadCase &c : kRoads) {
    SCOPED_TRACE(c.name);
    fs::remove_all(outputFolder);
    TMergeJob merge;
    merge.SourceConverter.SetProgressInterval(100);
    merge.JoinConverter.SetProgressInterval(100);
    test::RecordingListener heard;
    merge.SetListener(&heard);
    const std::vector<std::string> files = {ShortSource("a.mpg"), ShortSource("b.mpg"),
                                            ShortSource("c.mpg")};
    TMergePlan plan = RoadPlan(c.road, files);
    for (std::size_t i = 0; i < plan.Sources.size(); ++i) plan.Sources[i].Id = 10 + int(i);
    ASSERT_TRUE(merge.Start(plan));
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return heard.Result().has_value(); },
                                              std::chrono::seconds(100)));
    const TMergeResultRecord result = *heard.Result();
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << int(result.Failure) << result.FinalError;
    EXPECT_EQ(result.Road, c.road);
    EXPECT_EQ(heard.Phases(), c.phases);
    EXPECT_TRUE(result.Checked);
    EXPECT_TRUE(result.EndedAfterJoin);
    EXPECT_FALSE(result.StopCameLate);
    EXPECT_NEAR(result.Check.durationUs, 3000000, result.Check.toleranceUs);
    // The rows end finished and whole, in order, under the sources' ids.
    std::vector<int> finished;
    for (const TSourceStatus &status : heard.Sources()) {
      EXPECT_EQ(status.Id, 10 + status.Index);
      if (status.State == TSourceState::Finished) finished.push_back(status.Index);
    }
    EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
    const std::vector<TMergeProgressRecord> records = heard.Records();
    ExpectRecordsGoOn(records, c.steps);
    EXPECT_EQ(records.front().Kind, c.firstKind);
    EXPECT_EQ(merge.Progress().Done, 1.0);
    EXPECT_EQ(merge.Progress().Step, c.steps);
    // Only the output is left: no intermediate, no hidden file, no marker.
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{fs::path(result.OutputPath).filename()});
    EXPECT_EQ(merge.Phase(), TMergePhase::Idle);
  }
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

// Pause, resume and stop reach the work on every road: the rows follow, the
// progress record says paused, nothing of the merge is left after the stop.
TEST_F(MergeJobTest, EveryRoadPausesResumesAndStopsLeavingNothing) {
  for (const RoadCase &c : kRoads) {
    SCOPED_TRACE(c.name);
    fs::remove_all(outputFolder);
    TMergeJob merge;
    merge.SourceConverter.SetProgressInterval(100);
    merge.JoinConverter.SetProgressInterval(100);
    test::RecordingListener heard;
    merge.SetListener(&heard);
    TMergePlan plan = RoadPlan(c.road, {LongSource("long.mpg"), LongSource("other.mpg")});
    // Copying twenty seconds takes no time: read at the pictures' own pace.
    if (c.road == TMergeRoad::StreamCopy || c.road == TMergeRoad::Smart)
      for (TMergeSource &source : plan.Sources) source.Input.ExtraOptions = "re";
    ASSERT_TRUE(merge.Start(plan));
    const auto reported = [&](TSourceState state) {
      for (const TSourceStatus &status : heard.Sources())
        if (status.Index == 0 && status.State == state) return true;
      return false;
    };
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return reported(TSourceState::Converting); },
                                              std::chrono::seconds(60)));
    merge.Pause();
    EXPECT_TRUE(merge.Paused());
    EXPECT_TRUE(reported(TSourceState::Paused));
    EXPECT_TRUE(heard.Records().back().Paused);
    merge.Resume();
    EXPECT_FALSE(merge.Paused());
    EXPECT_FALSE(heard.Records().back().Paused);
    // The resume itself puts the row back, not a progress report.
    std::vector<TSourceStatus> rows;
    for (const TSourceStatus &status : heard.Sources())
      if (status.Index == 0) rows.push_back(status);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2].State, TSourceState::Paused);
    EXPECT_EQ(rows.back().State, TSourceState::Converting);
    EXPECT_FALSE(rows.back().Progress);
    merge.Stop();
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return heard.Result().has_value(); },
                                              std::chrono::seconds(100)));
    EXPECT_EQ(heard.Result()->Outcome, TMergeOutcome::Stopped);
    EXPECT_TRUE(reported(TSourceState::Stopped));
    ExpectRecordsGoOn(heard.Records(), c.steps == 5 ? 4 : 2);
    merge.RemoveLeftovers();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
  }
}

// A stop between preparing and running a merge: nothing runs, nothing is
// left, the end is told once.
TEST_F(MergeJobTest, AStopBeforeTheRunEndsTheMergeOnEveryRoad) {
  for (const RoadCase &c : kRoads) {
    SCOPED_TRACE(c.name);
    TMergeJob merge;
    test::RecordingListener heard;
    merge.SetListener(&heard);
    ASSERT_TRUE(merge.Prepare(RoadPlan(c.road, {ShortSource("a.mpg"), ShortSource("b.mpg")})));
    merge.Stop();
    merge.Run();
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return heard.Result().has_value(); },
                                              std::chrono::seconds(60)));
    EXPECT_EQ(heard.Result()->Outcome, TMergeOutcome::Stopped);
    EXPECT_EQ(merge.Phase(), TMergePhase::Idle);
    merge.RemoveLeftovers();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
    // Another merge can be prepared at once.
    EXPECT_TRUE(merge.Prepare(RoadPlan(c.road, {ShortSource("a.mpg")})));
  }
}

// A stop that arrives as the merge passes each boundary: either the whole,
// checked output is kept and the end says the stop came late, or nothing of
// the merge is left; never an output reported without its file.
TEST_F(MergeJobTest, AStopAtEachBoundaryKeepsTheCheckedOutputOrLeavesNothing) {
  struct GateCase {
    TMergeGate gate;
    TMergeOutcome outcome;
    bool late;
  };
  const GateCase cases[] = {
      {TMergeGate::SourcesEnded, TMergeOutcome::Stopped, false},
      {TMergeGate::JoinEnded, TMergeOutcome::Stopped, false},
      {TMergeGate::WorkEnded, TMergeOutcome::Done, true},
      {TMergeGate::Checked, TMergeOutcome::Done, false},
      {TMergeGate::Published, TMergeOutcome::Done, false},
  };
  const std::vector<std::string> files = {ShortSource("a.mpg"), ShortSource("b.mpg")};
  for (const GateCase &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.gate));
    fs::remove_all(outputFolder);
    TMergeJob merge;
    test::RecordingListener heard;
    merge.SetListener(&heard);
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
    merge.OnGate = [&](TMergeGate gate) {
      if (gate != c.gate) return;
      std::unique_lock<std::mutex> guard(lock);
      held = true;
      changed.notify_all();
      changed.wait(guard, [&] { return released; });
    };
    ASSERT_TRUE(merge.Start(Plan(0, files)));
    {
      std::unique_lock<std::mutex> guard(lock);
      ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(100), [&] { return held; }));
    }
    // The job's thread waits at the boundary while the stop comes.
    merge.Stop();
    {
      std::lock_guard<std::mutex> guard(lock);
      released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(TMainThread::WaitWhileServing([&] { return heard.Result().has_value(); },
                                              std::chrono::seconds(100)));
    const TMergeResultRecord result = *heard.Result();
    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_EQ(result.StopCameLate, c.late);
    if (c.outcome == TMergeOutcome::Done) {
      EXPECT_TRUE(result.Check.Passed());
      EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_a.avi"});
    } else {
      EXPECT_EQ(result.OutputPath, "");
      EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
    }
  }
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
    // The job takes the next merge.
    EXPECT_FALSE(fresh.Prepare(c.plan));
    EXPECT_EQ(ended.Result()->Failure, c.failure);
  }
}

}  // namespace
}  // namespace velmora
