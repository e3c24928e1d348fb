// The merge commands (merge or resume, pause, stop), preparing the merge
// job from the controls, and which commands are available in each state of
// a merge.
#include "app/MainForm.h"

namespace velmora {

namespace {

constexpr const char *kStopQuestion = "您确实要终止目前的转换工作吗？";

}  // namespace

// ---- Availability ---------------------------------------------------------------

void TForm1::SetMergeCommands(bool start, bool pause, bool stop) {
  ToolButton3.Enabled = btnStart.Enabled = start;
  ToolButton5.Enabled = btnPause.Enabled = pause;
  ToolButton4.Enabled = btnStop.Enabled = stop;
}

void TForm1::ReturnToIdle() {
  for (TControl *control : std::initializer_list<TControl *>{
           &ToolButton1, &N1, &N2, &suiButton3, &suiComboBox2, &suiComboBox3, &suiComboBox4})
    control->Enabled = true;
  Button33Click();
  const bool rows = AdvListView1.RowCount() > 0;
  SetListCommandsAvailable(rows);
  SetMergeCommands(rows, false, false);
}

// ---- Commands ----------------------------------------------------------------

void TForm1::btnStartClick() {
  {
    TChange change(*this);
    // A click that reached the model after the command went away.
    if (!ToolButton3.Enabled) return;
    if (Paused == kYes) {
      Paused = kNo;
      SetMergeCommands(false, true, ToolButton4.Enabled);
      Job.Resume();
      return;
    }
    if (!FreshStart()) return;
  }
  // Without the lock: in thread mode the job's events need it at once, and
  // one after another the sources convert on this thread until they all end.
  Job.Run();
}

bool TForm1::FreshStart() {
  StoppedByUser = kNo;
  // Nothing of the last merge shows in this one.
  MergeProgress = {};
  suiProgressBar1.Position = 0;
  suiStatusBar2.SimpleText.clear();
  // Before the merge is prepared: a source it refuses at once is marked.
  for (TListRow &row : AdvListView1.Rows) {
    row.Progress = 0;
    row.Columns[kColStatus] = kStatusReady;
    row.Problem.clear();
  }
  if (!Button14Click()) return false;
  for (TControl *control :
       std::initializer_list<TControl *>{&ToolButton1, &N1, &N2, &ToolButton12, &suiButton3,
                                         &suiComboBox2, &suiComboBox3, &suiComboBox4, &ToolButton2})
    control->Enabled = false;
  Button32Click();
  ShowListButtons(false);
  SetMergeCommands(false, chkThreadMode.Checked, chkThreadMode.Checked);
  return true;
}

void TForm1::btnPauseClick() {
  TChange change(*this);
  if (!ToolButton5.Enabled) return;
  SetMergeCommands(true, false, ToolButton4.Enabled);
  Paused = kYes;
  Job.Pause();
}

void TForm1::btnStopClick() {
  {
    TChange change(*this);
    if (!ToolButton4.Enabled) return;
  }
  // The work waits while the user is asked (unless it waits already), and
  // goes on when the stop is cancelled. Asked without the lock: the merge's
  // events go on meanwhile.
  const bool holding = !Job.Paused();
  if (holding) Job.Pause();
  if (platform_.MessageBox(kStopQuestion, "提示信息", TMsgButtons::OkCancel,
                           TMsgIcon::Information) != TMsgAnswer::Ok) {
    if (holding) Job.Resume();
    return;
  }
  {
    TChange change(*this);
    if (!ToolButton4.Enabled) return;  // the merge ended while the user was asked
    Paused = kNo;
    StoppedByUser = kYes;
    SetMergeCommands(false, false, false);
  }
  // Without the lock: this waits for the running task, whose end needs it.
  Job.Stop();
}

// ---- Preparing the merge -----------------------------------------------------------

bool TForm1::Button14Click() {
  TChange change(*this);
  const TMergePlan plan = MergePlan();
  mmoLog.Clear();
  // A script source is opened again after its library is registered.
  Job.RegisterScriptSource = [this] { Button24Click(); };
  // A merge that cannot start has ended already: the window is idle again.
  return Job.Prepare(plan);
}

}  // namespace velmora
