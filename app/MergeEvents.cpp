// The merge job's events as the window shows them: each source's progress
// and end in its row (found by the source's id), the merge's progress record
// in the merge bar, the status bar and the task bar, the end of the merge in
// the status bar, the log and a message box, and the finishing action. The job calls these on its own thread (or on the thread of a
// command), never with its lock held.
#include "app/FileKindText.h"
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
  TChange change(*this);
  if (closing_) return;
  // The merge joins or writes its output (on every road).
  if (phase == TMergePhase::Joining || phase == TMergePhase::Encoding) JoinPhase = kYes;
}

int TForm1::RowOfSource(int id) const {
  for (int row = 0; row < AdvListView1.RowCount() && row < kJobSlotCount; ++row)
    if (JobSlot[row].Id == id) return row;
  return -1;
}

void TForm1::SourceChanged(const TSourceStatus &status) {
  if (closing_) return;
  TChange change(*this);
  if (closing_) return;
  const int r = RowOfSource(status.Id);
  if (!AdvListView1.ValidRow(r)) return;
  TListRow &row = AdvListView1.Rows[r];
  std::string &text = row.Columns[kColStatus];
  if (status.Progress || status.State == TSourceState::Finished) {
    row.Columns[kColCurrentTime] = std::to_string(status.Seconds) + kSecondsSuffix;
    row.Progress = status.Percent;
  }
  switch (status.State) {
    case TSourceState::Converting:
      text = kStatusConverting;
      break;
    case TSourceState::Finished:
      text = kStatusFinished;
      break;
    case TSourceState::Paused:
      // A source under way; its report of the start may have come paused.
      if (text == kStatusConverting || text == kStatusReady) text = kStatusPaused;
      break;
    case TSourceState::Stopped:
      if (text == kStatusConverting || text == kStatusPaused) text = kStatusStopped;
      break;
    case TSourceState::Failed:
      // Why comes with the end of the merge.
      text = kStatusFailed;
      break;
    default:
      break;
  }
}

void TForm1::MarkFailedRow(int row, const std::string &reason) {
  if (!AdvListView1.ValidRow(row)) return;
  TListRow &marked = AdvListView1.Rows[row];
  marked.Columns[kColStatus] = kStatusFailed;
  marked.Problem = reason;
}

void TForm1::MarkFailedSources(const TMergeResultRecord &result) {
  // A source refused when the merge started: it is no file any more, or it
  // cannot be opened or set up.
  const bool sourceRefused = result.Failure == TMergeFailure::NotAFile ||
                             result.Failure == TMergeFailure::CannotOpenSource ||
                             result.Failure == TMergeFailure::CannotSetUpSource;
  if (sourceRefused && !result.FailedPath.empty()) {
    int row = -1;
    for (const TMergeSource &source : result.Sources)
      if (source.Input.FileName == result.FailedPath) row = RowOfSource(source.Id);
    for (int r = 0; row < 0 && r < AdvListView1.RowCount(); ++r)
      if (AdvListView1.Rows[r].Columns[kColSource] == result.FailedPath) row = r;
    std::string reason = MergeFailureText(result);
    if (result.Failure == TMergeFailure::NotAFile) reason = FileKindText(result.FailedKind);
    if (result.Failure == TMergeFailure::CannotOpenSource) reason = "无法识别的音频或视频文件！";
    MarkFailedRow(row, reason);
  }
  // Sources whose conversion failed while the merge ran.
  for (const TMergeSource &source : result.Sources)
    if (!source.Error.empty()) MarkFailedRow(RowOfSource(source.Id), source.Error);
}

void TForm1::Progress(const TMergeProgressRecord &record) {
  if (closing_) return;
  {
    TChange change(*this);
    if (closing_) return;
    MergeProgress = record;
    suiProgressBar1.Position = static_cast<int>(record.Done * 100);
    Label8.Caption = "视频合并进度：";
  }
  platform_.ShowTaskProgress(static_cast<int>(record.Done * 100));
}

void TForm1::TellTheDesktop(const std::string &message) {
  platform_.ShowTaskProgress(-1);
  // A merge that ends behind other windows is said by a desktop notice.
  if (!platform_.WindowIsActive()) platform_.Notify(kProgramName, message);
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
      MarkFailedSources(result);
      JoinPhase = kNo;
      Paused = kNo;
      suiProgressBar1.Position = 0;
      ReportMergeResult(message);
    }
    TellTheDesktop(message);
    if (failed) ShowMergeMessage(reason, false);
    TChange change(*this);
    ReturnToIdle();
    RecordMergeEnd(result.Outcome, reason, "");
    return;
  }
  int action = kNothing;
  {
    TChange change(*this);
    if (closing_) return;
    JoinPhase = kNo;
    Paused = kNo;
    if (!result.FinalSetupError.empty()) AddLogBlock("***Cannot convert: " + result.FinalSetupError);
    MarkFailedSources(result);
    action = suiComboBox1.ItemIndex;
    const bool kept = result.Outcome == TMergeOutcome::Done ||
                      result.Outcome == TMergeOutcome::DoneWithWarnings;
    // The bar tells what is left: the whole output, or nothing.
    suiProgressBar1.Position = kept ? 100 : 0;
    // A source read short says so in its row.
    for (std::size_t i = 0; i < result.Sources.size(); ++i) {
      const int row = RowOfSource(result.Sources[i].Id);
      if (ReadShort(result.Sources[i]) && AdvListView1.ValidRow(row))
        AdvListView1.Rows[row].Columns[kColStatus] = kStatusIncomplete;
    }
    ReportMergeResult(message);
  }
  TellTheDesktop(message);
  if (result.Outcome == TMergeOutcome::Failed) ShowMergeMessage(message, true);
  if (result.Outcome == TMergeOutcome::DoneWithWarnings)
    platform_.MessageBox(message, "提示", TMsgButtons::Ok, TMsgIcon::Warning);
  // The output folder, and the file in it, when the desktop cannot show it.
  std::string folder;
  if (action == kOpenFolder) {
    TChange change(*this);
    folder = suiEdit1.Text;
  }
  const bool acted =
      action == kShutDown     ? Button18Click()
      : action == kOpenFolder ? OpenWithDesktop({folder, "合并已完成，但无法打开输出文件夹：" + folder,
                                                 "文件管理器",
                                                 result.OutputPath.empty() ? "" : "输出文件：" + result.OutputPath})
                              : true;
  // Idle only now: a merge started before would have its state changed by
  // the rest of this one.
  TChange change(*this);
  if (!acted)
    AddLogBlock(action == kShutDown ? "无法关闭计算机" : "无法打开文件夹：" + suiEdit1.Text);
  ReturnToIdle();
  RecordMergeEnd(result.Outcome, message, result.OutputPath, result.Check);
}

void TForm1::ReportMergeResult(const std::string &message) {
  suiStatusBar2.SimpleText = message;
  AddLogBlock(message);
}

void TForm1::RecordMergeEnd(TMergeOutcome outcome, const std::string &message,
                            const std::string &output, const TMergeCheckReport &check) {
  LastMerge = {LastMerge.Count + 1, outcome, message, output, check};
}

void TForm1::ShowMergeMessage(const std::string &message, bool error) {
  platform_.MessageBox(message, error ? "错误" : "提示", TMsgButtons::Ok,
                       error ? TMsgIcon::Error : TMsgIcon::Information);
}

}  // namespace velmora
