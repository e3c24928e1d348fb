#pragma once
// What a batch prints: one JSON line per merge on stdout as it ends (the
// merge's own velmora-join report with its place in the manifest first, or
// the batch's report of a merge it skipped or that ended without a report),
// and a last line on stderr that counts the merges.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A merge's velmora-join report (one JSON object) with "merge": N first.
std::string ChildReportLine(int merge, std::string_view report);

// A merge the batch ended itself, in the fields of velmora-join's report.
struct TOwnReport {
  std::optional<int> Status;  // none: it did not run here
  std::string Outcome;        // "skipped" or "failed"
  std::string Output;         // empty: none
  std::string Check;          // empty: none
  std::string Message;
  std::vector<std::string> Sources;
  std::string SourceState;  // each source's state: "finished" or "waiting"
};
std::string OwnReportLine(int merge, const TOwnReport &report);

struct TBatchCounts {
  int Merges = 0;  // in the run (its shard)
  int Done = 0;    // merged and passed the check in this run
  int Failed = 0;
  int Earlier = 0;     // skipped: done in an earlier run, output unchanged
  int Elsewhere = 0;   // skipped: another run is merging it
  int Stopped = 0;     // stopped by a Ctrl+C
  int NotStarted = 0;  // not started after a Ctrl+C

  int Skipped() const { return Earlier + Elsewhere; }
};

// "velmora-join: 50 merges: 47 done, 1 failed, 2 skipped (2 done in an
// earlier run)"
std::string SummaryLine(const TBatchCounts &counts);

}  // namespace velmora
