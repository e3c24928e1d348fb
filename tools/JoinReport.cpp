/*
 * Builds the one-line JSON object for a run from a TJoinReport and an exit status. The top-level
 * fields come from the optional merge result, and the "sources" array pairs each given path with
 * its last reported state and, when the merge recorded the source, its readable length, a
 * short-read warning and its error. Fields that do not apply are written as null: with no result
 * the outcome is "none" and the road is null, and output, duration and size appear only for a
 * finished outcome.
 */
#include "tools/JoinReport.h"

#include <cstdio>

#include "media/JsonText.h"
#include "tools/JoinPlan.h"

namespace velmora {

namespace {

const char *StateName(TSourceState state) {
  switch (state) {
    case TSourceState::Converting: return "converting";
    case TSourceState::Paused: return "paused";
    case TSourceState::Finished: return "finished";
    case TSourceState::Failed: return "failed";
    case TSourceState::Stopped: return "stopped";
    // Any state not listed here, including the default one, is reported as "waiting".
    default: return "waiting";
  }
}

const char *OutcomeName(TMergeOutcome outcome) {
  switch (outcome) {
    case TMergeOutcome::Done: return "done";
    case TMergeOutcome::DoneWithWarnings: return "done-with-warnings";
    case TMergeOutcome::Failed: return "failed";
    case TMergeOutcome::Stopped: return "stopped";
    default: return "none";
  }
}

// Microseconds as seconds with three decimals: 2500000 gives "2.500".
std::string Seconds(std::int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1e6);
  return text;
}

}  // namespace

std::string JoinReportJson(const TJoinReport &report, int status) {
  const TMergeResultRecord *result = report.Result ? &*report.Result : nullptr;
  // Only Done and DoneWithWarnings count as done, so a failed or stopped merge reports output,
  // duration and size as null even when its record holds values.
  const bool done = result && (result->Outcome == TMergeOutcome::Done ||
                               result->Outcome == TMergeOutcome::DoneWithWarnings);
  std::string json = "{\"status\": " + std::to_string(status);
  json += ", \"outcome\": \"" + std::string(result ? OutcomeName(result->Outcome) : "none") + "\"";
  json += ", \"road\": ";
  json += !result ? "null" : "\"" + RoadWord(result->Road, '-') + "\"";
  json += ", \"output\": " + (done ? JsonString(result->OutputPath) : std::string("null"));
  // A negative duration or size is written as null rather than as a number.
  json += ", \"duration\": " +
          (done && result->Check.durationUs >= 0 ? Seconds(result->Check.durationUs) : "null");
  json += ", \"size\": " +
          (done && result->Check.sizeBytes >= 0 ? std::to_string(result->Check.sizeBytes) : "null");
  json += ", \"check\": ";
  // Null when there is no result or the output was never checked; otherwise the verdict of
  // Check.Passed().
  json += !result || !result->Checked ? "null" : result->Check.Passed() ? "\"passed\"" : "\"failed\"";
  json += ", \"message\": " + (report.Message.empty() ? "null" : JsonString(report.Message));
  // Why a smart join went through one pass instead.
  json += ", \"fallback\": " +
          (!result || result->Fallback.empty() ? std::string("null") : JsonString(result->Fallback));
  json += ", \"sources\": [";
  for (std::size_t i = 0; i < report.Sources.size(); ++i) {
    // States may be shorter than Sources; a missing entry becomes a status built from the index
    // alone, so its other fields keep their defaults.
    const TSourceStatus state =
        i < report.States.size() ? report.States[i] : TSourceStatus{static_cast<int>(i)};
    const TMergeSource *source =
        result && i < result->Sources.size() ? &result->Sources[i] : nullptr;
    const std::string error = source ? source->Error : std::string();
    // How much of it could be read, once the merge read it, and a warning
    // when that is clearly less than it says.
    const std::string readable =
        source && source->ReadUs >= 0 ? Seconds(source->ReadUs) : std::string("null");
    const std::string warning =
        source && ReadShort(*source) ? JsonString("only " + Seconds(source->ReadUs) + " s of " +
                                                  Seconds(source->Media.DurationUs) +
                                                  " s could be read")
                                     : std::string("null");
    // A comma goes before every entry but the first.
    if (i) json += ", ";
    json += "{\"path\": " + JsonString(report.Sources[i]) + ", \"state\": \"" +
            StateName(state.State) + "\", \"seconds\": " + std::to_string(state.Seconds) +
            ", \"readable\": " + readable + ", \"warning\": " + warning +
            ", \"error\": " + (error.empty() ? "null" : JsonString(error)) + "}";
  }
  return json + "]}";
}

}  // namespace velmora
