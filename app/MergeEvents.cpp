// The merge job's events as the window shows them: each source's progress
// and end in its row, the join's progress in the merge bar, the end of the
// merge in the status bar, the log and a message box, and the finishing
// action. The job calls these on its own thread (or on the thread of a
// command), never with its lock held.
#include <algorithm>

#include "app/MainForm.h"
#include "app/MergeResultText.h"
#include "app/ProgramInfo.h"

namespace velmora {

namespace {

constexpr const char *kSecondsSuffix = "   (秒)";

enum TFinishingAction { kNothing = 0, kShutDown = 1, kOpenFolder = 2 };

}  // namespace

void TForm1::Log(int task, TLogLevel level, const std::string &message) {
  ConverterLog(task, level, message);
}

void TForm1::PhaseChanged(TMergePhase phase) {
  if (closing_) return;
  if (phase == TMergePhase::Joining) {
    const TMergePlan prepared = Job.PreparedPlan();
    TChange change(*this);
    if (closing_) return;
    const int selected = AdvListView1.Selected;
    if (AdvListView1.ValidRow(selected) &&
        (selected >= static_cast<int>(prepared.Sources.size()) ||
         prepared.Sources[selected].Error.empty()))
      AdvListView1.Rows[selected].Columns[kColStatus] = kStatusFinished;
    JoinPhase = kYes;
    // A pause that came as the last source ended pauses the join.
    Paused = kNo;
  } else if (phase == TMergePhase::Encoding) {
    // The final values come back into the window's fields, completed by
    // the output type, as the join's encode uses them.
    TChange change(*this);
    if (closing_) return;
    Button29Click();
    ApplyFinalCompletions();
  }
}

int TForm1::TaskBarPercent() const {
  // The sources make the first half of a merge, the join the second.
  if (JoinPhase == kYes) return 50 + suiProgressBar1.Position / 2;
  const int rows = AdvListView1.RowCount();
  if (rows == 0) return 0;
  int sum = 0;
  for (const TListRow &row : AdvListView1.Rows) sum += std::clamp(row.Progress, 0, 100);
  return sum / rows / 2;
}

void TForm1::SourceChanged(const TSourceStatus &status) {
  if (closing_) return;
  TChange change(*this);
  if (closing_ || !AdvListView1.ValidRow(status.Index)) return;
  TListRow &row = AdvListView1.Rows[status.Index];
  std::string &text = row.Columns[kColStatus];
  if (status.Progress) {
    row.Columns[kColCurrentTime] = std::to_string(status.Seconds) + kSecondsSuffix;
    row.Progress = status.Percent;
    if (status.State == TSourceState::Converting) text = kStatusConverting;
    platform_.ShowTaskProgress(TaskBarPercent());
    return;
  }
  switch (status.State) {
    case TSourceState::Finished:
      row.Progress = 100;
      text = kStatusFinished;
      break;
    case TSourceState::Paused:
      if (text == kStatusConverting) text = kStatusPaused;
      break;
    case TSourceState::Stopped:
      if (text == kStatusConverting || text == kStatusPaused) text = kStatusStopped;
      break;
    default:
      // A source that failed keeps its row as it was.
      break;
  }
}

void TForm1::JoinProgress(int percent) {
  if (closing_) return;
  TChange change(*this);
  if (closing_) return;
  suiProgressBar1.Position = percent;
  Label8.Caption = "视频合并进度：";
  platform_.ShowTaskProgress(TaskBarPercent());
}

void TForm1::TellTheDesktop(const std::string &message) {
  platform_.ShowTaskProgress(-1);
  // A merge that ends behind other windows is said by a desktop notice.
  if (!platform_.WindowIsActive()) platform_.Notify(kProgramName, message);
}

void TForm1::AppendFailed(const std::string &reason) {
  if (closing_) return;
  TChange change(*this);
  Caption = "Error";
  AddLogBlock("***" + reason);
}

void TForm1::Ended(const TMergeResultRecord &result) {
  if (closing_) return;
  const std::string message = MergeEndText(result);
  if (!result.EndedAfterJoin) {
    // Stopped while the sources converted (their intermediates stay), or
    // the merge could not start or read its joined file: no finishing action.
    const bool failed = result.Outcome == TMergeOutcome::Failed;
    const std::string reason = failed ? MergeFailureText(result) : message;
    {
      TChange change(*this);
      if (closing_) return;
      if (const std::string line = StartFailureLogLine(result); !line.empty()) AddLogBlock(line);
      // The window's final values were set aside for the intermediates.
      RestoreSavedFinalSettings();
      JoinPhase = kNo;
      Paused = kNo;
      ReportMergeResult(message);
    }
    TellTheDesktop(message);
    if (failed) ShowMergeMessage(reason, false);
    TChange change(*this);
    ReturnToIdle();
    RecordMergeEnd(result.Outcome, reason);
    return;
  }
  int action = kNothing;
  {
    TChange change(*this);
    if (closing_) return;
    JoinPhase = kNo;
    if (!result.FinalSetupError.empty()) AddLogBlock("***Cannot convert: " + result.FinalSetupError);
    if (!finalSettingsApplied_) RestoreSavedFinalSettings();
    FinalOutputPath = result.OutputPath;
    if (result.FinalFinished && AdvListView1.ValidRow(0)) {
      AdvListView1.Rows[0].Progress = 100;
      AdvListView1.Rows[0].Columns[kColStatus] = kStatusFinished;
    }
    action = suiComboBox1.ItemIndex;
    if (result.Outcome == TMergeOutcome::Done) suiProgressBar1.Position = 100;
    ReportMergeResult(message);
  }
  TellTheDesktop(message);
  if (result.Outcome == TMergeOutcome::Failed) ShowMergeMessage(message, true);
  const bool acted = action == kShutDown     ? Button18Click()
                     : action == kOpenFolder ? Button20Click()
                                             : true;
  // Idle only now: a merge started before would have its state changed by
  // the rest of this one.
  TChange change(*this);
  if (!acted)
    AddLogBlock(action == kShutDown ? "无法关闭计算机" : "无法打开文件夹：" + suiEdit1.Text);
  ReturnToIdle();
  RecordMergeEnd(result.Outcome, message, result.Check);
}

void TForm1::ReportMergeResult(const std::string &message) {
  suiStatusBar2.SimpleText = message;
  AddLogBlock(message);
}

void TForm1::RecordMergeEnd(TMergeOutcome outcome, const std::string &message,
                            const TMergeCheckReport &check) {
  LastMerge = {LastMerge.Count + 1, outcome, message, FinalOutputPath, check};
}

void TForm1::ShowMergeMessage(const std::string &message, bool error) {
  platform_.MessageBox(message, error ? "错误" : "提示", TMsgButtons::Ok,
                       error ? TMsgIcon::Error : TMsgIcon::Information);
}

}  // namespace velmora
