// The lines the main window keeps current after every change: what the
// merge will write, what it will do with each source and which road it will
// take, and, while a merge runs, its state with the time so far and the time
// left in the status bar.
#include "app/MainForm.h"
#include "app/MergePlanText.h"
#include "app/MergeStatusText.h"
#include "merge/MergePlanReport.h"

namespace velmora {

namespace {

TMergeStep StepOf(TMergePhase phase) {
  switch (phase) {
    case TMergePhase::Paused:
      return TMergeStep::Paused;
    case TMergePhase::Joining:
      return TMergeStep::Joining;
    case TMergePhase::Encoding:
      return TMergeStep::Encoding;
    default:
      return TMergeStep::Converting;
  }
}

// Each row's source line of the plan as its hint, and the road under the
// list: the intermediates, or one pass when its box is ticked.
void ShowMergePlan(const TMergePlan &plan, TListViewState &list, TLabelState &road) {
  const TMergePlanReport report = PlanReport(plan, ChooseRoad(TCopyRequest::None, {}, plan.Road));
  for (std::size_t r = 0; r < list.Rows.size(); ++r)
    list.Rows[r].Hint = r < report.Sources.size() ? SourcePlanText(report.Sources[r]) : "";
  road.Caption = MergeRoadText(report);
}

}  // namespace

void TForm1::UpdateWindowLines() {
  const TMergePhase phase = Job.Phase();
  if (phase == TMergePhase::Idle) {
    mergeClockRunning_ = false;
    // During a merge the window's settings hold the intermediates' values;
    // the line keeps what it said when the merge started.
    if (!ToolButton1.Enabled) return;
    const TMergePlan plan = MergePlan();
    lblOutputSummary.Caption = OutputSummaryText(plan, DefaultCodecs);
    lnkRestoreDefaults.Visible = SettingsDifferFromType(plan);
    lnkRestoreDefaults.Enabled = suiComboBox5.Enabled;
    ShowMergePlan(plan, AdvListView1, lblMergePlan);
    ShowIntermediateFormats();
    return;
  }
  lnkRestoreDefaults.Enabled = false;
  const auto now = std::chrono::steady_clock::now();
  if (!mergeClockRunning_) {
    mergeClockRunning_ = true;
    mergeStarted_ = now;
  }
  TMergeProgress progress;
  progress.Step = StepOf(phase);
  if (Paused == kYes) progress.Step = TMergeStep::Paused;
  progress.Sources = AdvListView1.RowCount();
  // Each source counts by its length (1 s when it is not known).
  double total = 0, converted = 0;
  for (int r = 0; r < AdvListView1.RowCount(); ++r) {
    const TListRow &row = AdvListView1.Rows[r];
    const double weight = std::max(1000, JobSlot[r].Intermediate.DurationMs);
    total += weight;
    const std::string &status = row.Columns[kColStatus];
    if (status == kStatusFinished)
      converted += weight;
    else if (row.Progress > 0)
      converted += weight * row.Progress / 100.0;
    if (progress.Source == 0 && (status == kStatusConverting || status == kStatusPaused))
      progress.Source = r + 1;
  }
  if (progress.Source == 0) progress.Source = std::min(1, progress.Sources);
  progress.Done = MergeShareDone(progress.Step, total > 0 ? converted / total : 0,
                                 suiProgressBar1.Position / 100.0);
  progress.ElapsedSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(now - mergeStarted_).count();
  suiStatusBar2.SimpleText = MergeStatusText(progress);
}

void TForm1::OutputSettingsChanged() {
  // The change's end brings the lines up to date.
  TChange change(*this);
}

}  // namespace velmora
