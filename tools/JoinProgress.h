#pragma once
// velmora-join's report of a running merge on stderr: on a terminal a live
// bar per source (name, percent, its time so far) and one for the whole
// merge (its step, time so far and time left, from the merge's progress
// record); otherwise a line per source as it ends, a line per step, and a
// line each time another twentieth of the merge is done.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "merge/MergeJob.h"

namespace velmora {

// What the report shows, from the merge job's events.
struct TMergeView {
  struct TRow {
    std::string Name;  // the source's file name
    TSourceState State = TSourceState::Waiting;
    int Progress = 0;
  };
  std::vector<TRow> Rows;
  bool Joining = false;  // the join phase runs
  TMergeProgressRecord Progress;  // the merge's own record
};

// What a step does, as the report's lines say it ("converting b.mkv").
std::string StepWhat(const TMergeView &view);

// `text` with its control characters escaped (a newline as "\\n", others as
// "\\xNN"), so that a file name cannot break a line of the report.
std::string PrintableText(const std::string &text);

class TMergeProgress {
 public:
  using TClock = std::chrono::steady_clock;

  TMergeProgress(std::FILE *out, bool terminal) : out_(out), terminal_(terminal) {}
  // Prints `messages` and what changed since the last call; the first call
  // marks the start of the merge.
  void Show(const TMergeView &view, const std::vector<std::string> &messages,
            TClock::time_point now = TClock::now());
  // The last line, below everything else.
  void Finish(const std::string &line);

 private:
  struct TTimes {
    TClock::time_point Start{}, End{};
    bool Started = false, Ended = false;
    std::string LastStatus;  // of the plain step lines
  };
  std::string BarLine(const std::string &name, int percent, const TTimes &times,
                      TClock::time_point now) const;
  std::string MergeLine(const TMergeView &view) const;
  void Track(TTimes &times, bool running, bool ended, TClock::time_point now);
  // When the latest of the other rows' conversions ended, or the merge's
  // start when none has.
  TClock::time_point LastEnd(std::size_t row, TClock::time_point now) const;
  void StepLines(const TMergeView &view);
  void Redraw(const TMergeView &view, TClock::time_point now);

  std::FILE *out_;
  bool terminal_;
  bool started_ = false;
  TClock::time_point mergeStart_{};
  std::vector<TTimes> rows_;
  TTimes join_;
  bool joinSeen_ = false;
  int lastStep_ = 0;     // the step of the last step line
  int lastShare_ = 0;    // the share done of the last share line, in twentieths
  int drawnLines_ = 0;
};

}  // namespace velmora
