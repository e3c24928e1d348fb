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
  // The link works while the output settings can be changed: never during a
  // merge, whose settings are locked from its start to its end.
  lnkRestoreDefaults.Enabled = phase == TMergePhase::Idle && suiComboBox5.Enabled;
  if (phase == TMergePhase::Idle) {
    // During a merge the line keeps what it said when the merge started.
    if (!ToolButton1.Enabled) return;
    const TMergePlan plan = MergePlan();
    lblOutputSummary.Caption = OutputSummaryText(plan, DefaultCodecs);
    lnkRestoreDefaults.Visible = SettingsDifferFromType(plan);
    ShowMergePlan(plan, AdvListView1, lblMergePlan);
    ShowIntermediateFormats();
    return;
  }
  // The merge's own record: its step, the time so far and the time left.
  if (MergeProgress.Steps > 0) suiStatusBar2.SimpleText = MergeStatusText(MergeProgress);
}

void TForm1::OutputSettingsChanged() {
  // The change's end brings the lines up to date.
  TChange change(*this);
}

}  // namespace velmora
