// The merge's progress record against a scripted clock: each road's steps
// worked through at scripted speeds that differ from the costs the road
// planned (by as much as a real merge's do), with a pause in one of them and
// a start-up before the first report (libraries loaded, an encoder's
// look-ahead filled) in another.
// The step never goes back, and from a fifth of the merge on the time left is
// within 35 % of the time that really is left.
#include <gtest/gtest.h>

#include <cmath>

#include "merge/ProgressTracker.h"

namespace velmora {
namespace {

using TClock = TProgressTracker::TClock;
using K = TMergeStepKind;

// A step as the road plans it and how long it really takes.
struct TScriptedStep {
  TRoadStep Plan;
  double WallSeconds;  // its real working time
};

// A road's run: its steps in order; `together` of the first kind's steps
// run at once (the sources converted side by side), the rest one after
// another; an optional pause.
struct TScript {
  const char *Name;
  std::vector<TScriptedStep> Steps;
  int Together = 1;
  double PauseAt = -1;  // working seconds after which the merge pauses
  double PauseFor = 0;
  double StartUp = 0;  // working seconds of the first step before its first report
};

TRoadStep Step(K kind, int source, double seconds, double cost, double parallel = 1) {
  return {kind, source, seconds, cost, parallel};
}

// The intermediates road of three sources one at a time: each second of a
// source takes 0.15 s to convert (0.2 s for the large second source); the
// final encode was planned at 1.2 times that and takes 1.35 times.
TScript OneAtATime() {
  return {"intermediates, one at a time",
          {{Step(K::ConvertSource, 0, 8, 1), 8 * 0.15},
           {Step(K::ConvertSource, 1, 30, 1), 30 * 0.2},
           {Step(K::ConvertSource, 2, 12, 1), 12 * 0.15},
           {Step(K::Join, -1, 50, 0.01), 0.3},
           {Step(K::EncodeOutput, -1, 50, 1.2), 50 * 0.15 * 1.35}}};
}

// Two sources converted at once on two processors; the final encode keeps
// 1.8 of the two busy (planned as two).
TScript SideBySide() {
  return {"intermediates, two at once",
          {{Step(K::ConvertSource, 0, 20, 1, 2), 20 * 0.3},
           {Step(K::ConvertSource, 1, 20, 1, 2), 20 * 0.3},
           {Step(K::ConvertSource, 2, 40, 1, 2), 40 * 0.3},
           {Step(K::ConvertSource, 3, 10, 1, 2), 10 * 0.3},
           {Step(K::Join, -1, 90, 0.01), 0.5},
           {Step(K::EncodeOutput, -1, 90, 0.65, 2), 90 * 0.3 * 0.65 / 1.8}},
          2};
}

// One pass over sources of different sizes: their seconds do not cost the
// same; the first report comes after a start-up of 1.5 s.
TScript OnePass() {
  return {"one pass",
          {{Step(K::EncodeSource, 0, 30, 1.2, 2), 1.5 + 30 * 0.2},
           {Step(K::EncodeSource, 1, 30, 1.2, 2), 30 * 0.26},
           {Step(K::EncodeSource, 2, 30, 1.2, 2), 30 * 0.18}},
          1,
          10,
          40,
          1.5};
}

TScript StreamCopy() {
  std::vector<TScriptedStep> steps;
  for (int i = 0; i < 6; ++i) steps.push_back({Step(K::CopySource, i, 60, 0.02), 60 * 0.05});
  return {"stream copy", steps};
}

// When each step starts and ends in working time, the steps of the first
// kind `together` at a time in order, the others one after another.
std::vector<std::pair<double, double>> Schedule(const TScript &script) {
  std::vector<std::pair<double, double>> spans;
  std::vector<double> lanes(std::max(1, script.Together), 0.0);
  double after = 0;
  const K first = script.Steps.front().Plan.Kind;
  for (const TScriptedStep &step : script.Steps) {
    if (step.Plan.Kind == first) {
      auto lane = std::min_element(lanes.begin(), lanes.end());
      spans.push_back({*lane, *lane + step.WallSeconds});
      *lane += step.WallSeconds;
      after = std::max(after, *lane);
    } else {
      spans.push_back({after, after + step.WallSeconds});
      after += step.WallSeconds;
    }
  }
  return spans;
}

TEST(ProgressTrackerTest, StepsGoOnAndTheTimeLeftHoldsFromAFifthOfEveryRoad) {
  for (const TScript &script : {OneAtATime(), SideBySide(), OnePass(), StreamCopy()}) {
    SCOPED_TRACE(script.Name);
    const std::vector<std::pair<double, double>> spans = Schedule(script);
    double total = 0;
    for (const auto &span : spans) total = std::max(total, span.second);
    std::vector<TRoadStep> plan;
    for (const TScriptedStep &step : script.Steps) plan.push_back(step.Plan);

    TProgressTracker tracker;
    const TClock::time_point start{};
    tracker.Begin(plan, start);
    const auto at = [&](double seconds) {
      return start + std::chrono::duration_cast<TClock::duration>(
                         std::chrono::duration<double>(seconds));
    };
    constexpr double kTick = 0.25;  // how often the converters report
    int lastStep = 0;
    double pausedFor = 0;
    bool paused = false;
    int judged = 0;
    for (double work = 0; work < total - 1e-9;) {
      // A pause: the clock runs on, the work does not.
      if (!paused && script.PauseAt >= 0 && work >= script.PauseAt) {
        paused = true;
        tracker.SetPaused(true, at(work + pausedFor));
        pausedFor += script.PauseFor;
        tracker.SetPaused(false, at(work + pausedFor));
        const TMergeProgressRecord during = tracker.Record(at(work + pausedFor));
        EXPECT_NEAR(during.ElapsedSeconds, work, 1e-6);  // the pause is not working time
      }
      work = std::min(total, work + kTick);
      const TClock::time_point now = at(work + pausedFor);
      for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [begin, end] = spans[i];
        const K kind = script.Steps[i].Plan.Kind;
        bool working = false;
        for (std::size_t j = 0; j < spans.size(); ++j)
          if (script.Steps[j].Plan.Kind == kind && spans[j].first < work &&
              spans[j].second > work - kTick)
            working = true;
        tracker.SetWorking(kind, working, now);
        const double from = begin + (i == 0 ? script.StartUp : 0);
        if (work > from)
          tracker.SetDone(static_cast<int>(i), std::min(1.0, (work - from) / (end - from)), now);
      }
      const TMergeProgressRecord record = tracker.Record(now);
      EXPECT_GE(record.Step, lastStep);
      lastStep = record.Step;
      EXPECT_EQ(record.Steps, static_cast<int>(spans.size()));
      const double left = total - work;
      // Judged from a fifth of the merge on, while a second or more is left.
      if (work < total / 5 || left < 1) continue;
      ++judged;
      ASSERT_GE(record.LeftSeconds, 0) << "at " << work;
      EXPECT_LE(std::abs(record.LeftSeconds - left), 0.35 * left)
          << "at " << work << " s of " << total << ": told " << record.LeftSeconds << ", left "
          << left;
    }
    EXPECT_GT(judged, 10);
    const TMergeProgressRecord last = tracker.Record(at(total + pausedFor));
    EXPECT_EQ(last.Step, last.Steps);
    EXPECT_DOUBLE_EQ(last.Done, 1.0);
    EXPECT_EQ(last.LeftSeconds, 0);
  }
}

// Before any work has been measured the time left cannot be told; a step's
// share and the merge's share never go back, and a report for a step that
// does not exist changes nothing.
TEST(ProgressTrackerTest, UntoldUntilMeasuredAndNeverBack) {
  TProgressTracker tracker;
  const TClock::time_point start{};
  tracker.Begin({Step(K::ConvertSource, 0, 10, 1), Step(K::ConvertSource, 1, 10, 1),
                 Step(K::EncodeOutput, -1, 20, 1)},
                start);
  tracker.SetWorking(K::ConvertSource, true, start);
  EXPECT_EQ(tracker.Record(start).LeftSeconds, -1);
  EXPECT_EQ(tracker.Record(start).Step, 1);
  tracker.SetDone(0, 0.5, start + std::chrono::seconds(5));
  const TMergeProgressRecord half = tracker.Record(start + std::chrono::seconds(5));
  EXPECT_DOUBLE_EQ(half.StepDone, 0.5);
  EXPECT_DOUBLE_EQ(half.Done, 0.125);
  EXPECT_EQ(half.Source, 0);
  // 5 s for half of 10 media seconds of cost 1: 35 s for the 35 units left.
  EXPECT_NEAR(half.LeftSeconds, 35, 1e-6);
  tracker.SetDone(0, 0.2, start + std::chrono::seconds(6));
  tracker.SetDone(7, 1, start + std::chrono::seconds(6));
  const TMergeProgressRecord later = tracker.Record(start + std::chrono::seconds(6));
  EXPECT_DOUBLE_EQ(later.StepDone, 0.5);
  EXPECT_DOUBLE_EQ(later.Done, 0.125);
  tracker.SetDone(0, 1, start + std::chrono::seconds(10));
  const TMergeProgressRecord second = tracker.Record(start + std::chrono::seconds(10));
  EXPECT_EQ(second.Step, 2);
  EXPECT_EQ(second.Source, 1);
  EXPECT_EQ(second.Kind, K::ConvertSource);
}

}  // namespace
}  // namespace velmora
