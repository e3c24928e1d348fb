/*
 * Builds the JSON text lines a batch prints, by string concatenation. ChildReportLine splices the
 * merge's number into the child's own report object. OwnReportLine writes a report in the same
 * fields for a merge the batch ended itself. SummaryLine writes the final count line.
 */
#include "tools/BatchReport.h"

#include "media/JsonText.h"

namespace velmora {

namespace {

// Empty text becomes JSON null.
std::string OrNull(const std::string &text) { return text.empty() ? "null" : JsonString(text); }

}  // namespace

std::string ChildReportLine(int merge, std::string_view report) {
  std::string line = "{\"merge\": " + std::to_string(merge);
  // The leading '{' is dropped. A comma goes in only when the object has members: for "{}", the
  // first non-blank character and the '}' are both at index 0, giving {"merge": 3}.
  const std::string_view rest = report.substr(1);
  if (rest.find_first_not_of(" \t") != rest.find('}')) line += ", ";
  return line + std::string(rest);
}

std::string OwnReportLine(int merge, const TOwnReport &report) {
  // A missing status, and the road, duration and size, are written as null. Each source gets 0
  // seconds and the same state.
  std::string json = "{\"merge\": " + std::to_string(merge) +
                     ", \"status\": " + (report.Status ? std::to_string(*report.Status) : "null") +
                     ", \"outcome\": " + JsonString(report.Outcome) + ", \"road\": null" +
                     ", \"output\": " + OrNull(report.Output) +
                     ", \"duration\": null, \"size\": null, \"check\": " + OrNull(report.Check) +
                     ", \"message\": " + OrNull(report.Message) + ", \"sources\": [";
  for (std::size_t i = 0; i < report.Sources.size(); ++i)
    json += (i ? ", " : "") + std::string("{\"path\": ") + JsonString(report.Sources[i]) +
            ", \"state\": " + JsonString(report.SourceState) + ", \"seconds\": 0, \"error\": null}";
  return json + "]}";
}

std::string SummaryLine(const TBatchCounts &counts) {
  std::string line = "velmora-join: " + std::to_string(counts.Merges) +
                     (counts.Merges == 1 ? " merge: " : " merges: ") + std::to_string(counts.Done) +
                     " done, " + std::to_string(counts.Failed) + " failed, " +
                     std::to_string(counts.Skipped()) + " skipped";
  // Only nonzero reasons appear. Earlier 2 and Elsewhere 1 give " (2 done in an earlier run, 1
  // running in another run)".
  std::string why;
  if (counts.Earlier) why += std::to_string(counts.Earlier) + " done in an earlier run";
  if (counts.Elsewhere)
    why += (why.empty() ? "" : ", ") + std::to_string(counts.Elsewhere) + " running in another run";
  if (!why.empty()) line += " (" + why + ")";
  if (counts.Stopped) line += ", " + std::to_string(counts.Stopped) + " stopped";
  if (counts.NotStarted) line += ", " + std::to_string(counts.NotStarted) + " not started";
  return line;
}

}  // namespace velmora
