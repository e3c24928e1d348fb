#pragma once
// Turns what a road reports — each step's share done, which kind of step is
// being worked on, pauses — into the merge's progress record.
//
// The time left is measured, not guessed from the steps' count: for every
// kind of step the tracker counts the working time spent on it and the
// work done (a step's media seconds times its cost, weighted by the
// sources' durations), so a kind that has run for a while is judged by its
// own rate. A kind that has not run yet (the final encode while the sources
// are still converted) is judged by the rate of the kinds that have, scaled
// by the costs the road gave the steps: how much more work a second of the
// final encode is than a second of an intermediate. A kind's rate is taken
// from its first report on: the time before it (loading libraries, opening
// files, an encoder filling its look-ahead) is spent once, not per second.
#include <array>
#include <chrono>
#include <vector>

#include "merge/MergeProgress.h"

namespace velmora {

// One step as its road plans it.
struct TRoadStep {
  TMergeStepKind Kind = TMergeStepKind::ConvertSource;
  int Source = -1;      // the plan's index of its source (-1: none)
  double Seconds = 1;   // the media seconds it works through
  double Cost = 1;      // processor time per media second, relative to an intermediate's
  double Parallel = 1;  // processors its kind keeps busy
};

class TProgressTracker {
 public:
  using TClock = std::chrono::steady_clock;

  // A new merge with these steps, starting at `now`.
  void Begin(std::vector<TRoadStep> steps, TClock::time_point now);
  // The share of `step` done (0 to 1); a share never goes back.
  void SetDone(int step, double share, TClock::time_point now);
  // Steps of `kind` are worked on from `now` on (their time counts), or no more.
  void SetWorking(TMergeStepKind kind, bool working, TClock::time_point now);
  // From `now` on no time counts while paused.
  void SetPaused(bool paused, TClock::time_point now);
  TMergeProgressRecord Record(TClock::time_point now);
  bool Started() const { return !steps_.empty(); }

 private:
  static constexpr std::size_t kKinds = 5;
  struct TStepState {
    TRoadStep Plan;
    double Done = 0;
  };
  void Advance(TClock::time_point now);
  double DoneCost(std::size_t kind) const;
  // Working seconds per unit of cost of `kind` so far, or -1 while unmeasured.
  double Rate(std::size_t kind, double doneCost) const;
  double LeftSeconds() const;

  std::vector<TStepState> steps_;
  std::array<bool, kKinds> working_{};
  std::array<double, kKinds> kindSeconds_{};  // working time spent on each kind
  // Each kind's working time and work done at its first report (-1: none yet).
  std::array<double, kKinds> firstSeconds_{};
  std::array<double, kKinds> firstCost_{};
  double elapsed_ = 0;
  bool paused_ = false;
  TClock::time_point last_{};
  int lastStep_ = 0;
  double lastDone_ = 0;
};

}  // namespace velmora
