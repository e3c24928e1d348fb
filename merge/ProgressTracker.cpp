/*
 * Turns step reports into a progress record by counting time per kind of step. Every report first
 * calls Advance, which charges the time since the previous call to each kind marked working,
 * unless paused. SetDone raises a step's share and, on a kind's first report, notes that kind's
 * working time and work done as a baseline. Record derives the step shown, the whole share done
 * and, through Rate and LeftSeconds, the time left. Begin must come first, as it resets all
 * counters.
 */
#include "merge/ProgressTracker.h"

#include <algorithm>

namespace velmora {

namespace {

// A kind is judged by its own rate once it has been worked on this long;
// before that its first moments (opening files and codecs) say too little.
constexpr double kOwnRateAfterSeconds = 2.0;

std::size_t KindIndex(TMergeStepKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

void TProgressTracker::Begin(std::vector<TRoadStep> steps, TClock::time_point now) {
  steps_.clear();
  for (TRoadStep &step : steps) {
    // The floors keep each step's work (Seconds × Cost) above zero and Parallel at least 1, so
    // LeftSeconds can divide by Parallel.
    step.Seconds = std::max(step.Seconds, 0.001);
    step.Cost = std::max(step.Cost, 1e-6);
    step.Parallel = std::max(step.Parallel, 1.0);
    steps_.push_back({step, 0});
  }
  working_ = {};
  kindSeconds_ = {};
  // -1 marks a kind with no report yet, which Rate uses to fall back to its average.
  firstSeconds_.fill(-1);
  firstCost_ = {};
  elapsed_ = 0;
  paused_ = false;
  last_ = now;
  lastStep_ = 0;
  lastDone_ = 0;
}

void TProgressTracker::Advance(TClock::time_point now) {
  // A clock that seems to go back adds nothing, and last_ never moves back.
  const double seconds = std::max(0.0, std::chrono::duration<double>(now - last_).count());
  last_ = std::max(last_, now);
  // While paused, time passes without counting, so resuming does not charge the pause to any kind.
  if (paused_) return;
  elapsed_ += seconds;
  // Each kind being worked on gets the whole interval, so kinds running side by side both count
  // it.
  for (std::size_t k = 0; k < kKinds; ++k)
    if (working_[k]) kindSeconds_[k] += seconds;
}

void TProgressTracker::SetDone(int step, double share, TClock::time_point now) {
  // The time up to this report is counted before the share changes, so it belongs to the work
  // reported.
  Advance(now);
  if (step < 0 || step >= static_cast<int>(steps_.size())) return;
  double &done = steps_[step].Done;
  // A lower or repeated share leaves the step as it is; shares are held to 0–1.
  done = std::max(done, std::clamp(share, 0.0, 1.0));
  const std::size_t k = KindIndex(steps_[step].Plan.Kind);
  if (firstSeconds_[k] < 0 && done > 0) {
    firstSeconds_[k] = kindSeconds_[k];
    firstCost_[k] = DoneCost(k);
  }
}

double TProgressTracker::DoneCost(std::size_t kind) const {
  double cost = 0;
  for (const TStepState &step : steps_)
    if (KindIndex(step.Plan.Kind) == kind) cost += step.Plan.Seconds * step.Plan.Cost * step.Done;
  return cost;
}

double TProgressTracker::Rate(std::size_t kind, double doneCost) const {
  // -1 means unmeasured: the kind has done no work or has had no working time.
  if (doneCost <= 0 || kindSeconds_[kind] <= 0) return -1;
  const double sinceFirst = kindSeconds_[kind] - firstSeconds_[kind];
  const double costSinceFirst = doneCost - firstCost_[kind];
  // After 2 seconds past its first report, the rate leaves out the start: worked 5 s, first report
  // at 1 s with 0.5 done, now 4.5 done gives (5−1)/(4.5−0.5) = 1 s per unit instead of 5/4.5.
  if (firstSeconds_[kind] >= 0 && sinceFirst >= kOwnRateAfterSeconds && costSinceFirst > 0)
    return sinceFirst / costSinceFirst;
  return kindSeconds_[kind] / doneCost;
}

void TProgressTracker::SetWorking(TMergeStepKind kind, bool working, TClock::time_point now) {
  Advance(now);
  working_[KindIndex(kind)] = working;
}

void TProgressTracker::SetPaused(bool paused, TClock::time_point now) {
  Advance(now);
  paused_ = paused;
}

double TProgressTracker::LeftSeconds() const {
  std::array<double, kKinds> doneCost{}, leftCost{}, parallel{};
  parallel.fill(1);
  for (const TStepState &step : steps_) {
    const std::size_t k = KindIndex(step.Plan.Kind);
    const double cost = step.Plan.Seconds * step.Plan.Cost;
    doneCost[k] += cost * step.Done;
    leftCost[k] += cost * (1 - step.Done);
    // The last step of a kind sets that kind's Parallel.
    parallel[k] = step.Plan.Parallel;
  }
  // Processor seconds per unit of cost, over the kinds that have run,
  // weighted by the work each has done.
  std::array<double, kKinds> rate{};
  double processorSeconds = 0, costDone = 0;
  for (std::size_t k = 0; k < kKinds; ++k) {
    rate[k] = Rate(k, doneCost[k]);
    if (rate[k] < 0) continue;
    processorSeconds += rate[k] * doneCost[k] * parallel[k];
    costDone += doneCost[k];
  }
  // No kind measured yet: the time left is unknown (-1).
  if (costDone <= 0) return -1;
  // Processor seconds per unit of work. Example: a kind at rate 0.5 with 10 units done on 4
  // processors gives 20/10 = 2; a final encode with 30 units left on 1 processor then takes 30 × 2
  // / 1 = 60 s.
  const double scale = processorSeconds / costDone;
  double left = 0;
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (leftCost[k] <= 0) continue;
    // This checks the kind's total working time, not the time since its first report.
    const bool ownRate = rate[k] >= 0 && kindSeconds_[k] >= kOwnRateAfterSeconds;
    left += ownRate ? leftCost[k] * rate[k] : leftCost[k] * scale / parallel[k];
  }
  return left;
}

TMergeProgressRecord TProgressTracker::Record(TClock::time_point now) {
  Advance(now);
  TMergeProgressRecord record;
  record.Steps = static_cast<int>(steps_.size());
  record.Paused = paused_;
  record.ElapsedSeconds = elapsed_;
  if (steps_.empty()) return record;
  int finished = 0;
  double all = 0, done = 0;
  for (const TStepState &step : steps_) {
    if (step.Done >= 1) ++finished;
    const double cost = step.Plan.Seconds * step.Plan.Cost;
    all += cost;
    done += cost * step.Done;
  }
  // The step shown is the first that is not finished; several may run at
  // once, and the count of finished ones never goes back.
  lastStep_ = std::max(lastStep_, std::min(finished + 1, record.Steps));
  record.Step = lastStep_;
  const auto current = std::find_if(steps_.begin(), steps_.end(),
                                    [](const TStepState &step) { return step.Done < 1; });
  // When every step is finished, the last step is shown.
  const TStepState &shown = current == steps_.end() ? steps_.back() : *current;
  record.Kind = shown.Plan.Kind;
  record.Source = shown.Plan.Source;
  record.StepDone = shown.Done;
  // The whole share weighs each step by Seconds × Cost and never falls.
  lastDone_ = std::max(lastDone_, all > 0 ? done / all : 0);
  record.Done = lastDone_;
  record.LeftSeconds = finished == record.Steps ? 0 : LeftSeconds();
  return record;
}

}  // namespace velmora
