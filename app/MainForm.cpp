// The main window's creation, its lock and change announcements, the list
// of its controls, the converters' log lines and the tool buttons' hints.
#include "app/MainForm.h"

#include "app/Application.h"
#include "app/OpenDialogFilter.h"
#include "merge/PresetTable.h"

namespace velmora {

namespace {

// The hidden buttons whose click handlers are the window's internal routines.
constexpr const char *kRoutineButtons[] = {
    "Button1",  "Button14", "Button15", "Button17", "Button18", "Button20",
    "Button21", "Button23", "Button24", "Button26", "Button28", "Button29",
    "Button30", "Button32", "Button33",
};

// Entry order is meaningful: MergePlan turns the selected index of this box straight into a
// TAfterAction, accepting 0 to 2.
const TValueList kAfterMergeActions{"无任何操作", "直接关闭计算机", "打开文件夹查看转换的文件"};
// MergePlan turns the selected index into a TConvertPriority when it lies between tpIdle and
// tpNormal, and uses tpNormal otherwise.
const TValueList kPriorities{"闲置时进行", "CPU占用最低", "CPU占用一般", "正常转换"};
// Index 0 means NewName and index 1 means Overwrite, both in MergePlan and in IntermediateName.
const TValueList kFileExistsChoices{"自动生成相应的新文件名", "直接覆盖该文件"};

// Entry i stands for i+1 files. MergePlan adds 1 to the index, so entry 0 gives a concurrency of
// 1.
TValueList ConcurrencyChoices() {
  TValueList items;
  for (int n = 1; n <= kMaxConcurrency; ++n) items.push_back(std::to_string(n) + "个文件");
  return items;
}

}  // namespace

// AddSourceFile fills each row with seven texts in this column order.
std::vector<TListColumn> JobListColumns() {
  return {{"序号", 40},     {"视频源文件", 150}, {"源格式", 60}, {"临时格式", 60},
          {"当前时间", 100}, {"转换进度", 150},   {"状态", 64}};
}

// With wait false, a failed try_lock clears form_, so the destructor releases nothing. A caller
// must check for this before touching the form.
TForm1::TStateLock::TStateLock(TForm1 &form, bool wait) : form_(&form) {
  if (wait) {
    form.stateLock_.lock();
  } else if (!form.stateLock_.try_lock()) {
    form_ = nullptr;
    return;
  }
  // Only the outermost hold records the owning thread, which is how ConverterLog recognises calls
  // made under the lock.
  if (form.lockDepth_++ == 0) form.owner_ = std::this_thread::get_id();
  // Lines queued by other threads enter the memo here, each time the lock is taken.
  form.TakePendingLog();
}

TForm1::TStateLock::~TStateLock() {
  if (!form_) return;
  if (--form_->lockDepth_ == 0) form_->owner_ = std::thread::id();
  form_->stateLock_.unlock();
}

TForm1::TChange::TChange(TForm1 &form) : form_(form) {
  lock_.emplace(form, true);
  ++form_.changeDepth_;
}

// On the outermost change, the window lines are updated while the lock is still held. The listener
// is called only after the lock is released.
TForm1::TChange::~TChange() {
  const bool outermost = --form_.changeDepth_ == 0;
  if (outermost) form_.UpdateWindowLines();
  lock_.reset();
  if (outermost) form_.NotifyChanged();
}

TForm1::TForm1(TPlatform &platform, TRegistryStore &registry, const std::string &programFolder)
    : TForm1(platform, registry, LocateProgramFiles(programFolder)) {}

TForm1::TForm1(TPlatform &platform, TRegistryStore &registry, const TProgramFiles &files)
    : platform_(platform), registry_(registry), files_(files), skins_(files) {
  // The whole construction is one change, so the window lines are updated and the listener
  // notified once, at its end.
  TChange change(*this);
  for (const TSkinMenuEntry &entry : SkinMenuEntries())
    SkinMenu.emplace_back(entry.Name, entry.Caption);
  for (const char *name : kRoutineButtons) RoutineButtons.emplace_back(name, name, false);
  for (TButtonState *separator : {&ToolButton8, &ToolButton9, &ToolButton10})
    separator->Separator = true;

  // The design-time contents: the preset box on its first entry and the
  // quality boxes with that preset's lists; the settings are that preset's.
  suiComboBox5.Fill(OutputPresetNames(), 0);
  // Preset entry 0 was selected just above, so the quality boxes hold that preset's lists.
  FillQualityBoxes(0);
  suiComboBox4.Fill(kFileExistsChoices, 0);

  Paused = kNo;
  // Every job slot starts free.
  Button15Click();
  suiComboBox1.Fill(kAfterMergeActions, 2);
  suiComboBox2.Fill(kPriorities, 3);
  suiComboBox3.Fill(ConcurrencyChoices(), 0);
  // Sets the filters of both open dialogs. Only OpenDialog2 allows several files.
  Button21Click();
  JoinPhase = kNo;
  ApplyShownTypeSettings();

  // Nothing listed yet: adding is the only list command.
  SetListCommandsAvailable(false);
  ToolButton5.Enabled = false;
  ToolButton4.Enabled = false;

  // The job passes the converters' log lines and the merge's events on.
  Job.SetListener(this);
}

TForm1::~TForm1() {
  // Tasks stopped now end the merge without a join or a finishing action;
  // the job's thread ends first, as it calls the converters.
  closing_ = true;
  // Expires the weak pointers held by pending desktop-open callbacks.
  alive_.reset();
  // The job's thread calls the converters, so it is closed before their tasks and callbacks are
  // cleared below.
  Job.Close();
  Job.SetListener(nullptr);
  TApplication::Instance().ClearOnException(this);
  SetChangeListener(nullptr);
  for (TFFmpegVCL *converter : {&SourceConverter, &JoinConverter, &ProbeConverter}) {
    converter->RemoveAllTasks();
    converter->OnLog = nullptr;
    converter->OnProgress = nullptr;
    converter->OnTerminate = nullptr;
  }
}

void TForm1::SetChangeListener(std::function<void()> listener) {
  // listenerLock_ guards listener_ because NotifyChanged is also called from other threads through
  // ConverterLog.
  std::lock_guard<std::mutex> guard(listenerLock_);
  listener_ = std::move(listener);
}

void TForm1::NotifyChanged() {
  std::lock_guard<std::mutex> guard(listenerLock_);
  if (listener_) listener_();
}

std::vector<TControl *> TForm1::Controls() {
  std::vector<TControl *> controls = {&suiStatusBar2};
  for (TButtonState *button : ToolBarButtons()) controls.push_back(button);
  // The view sees the controls in this order, followed by the skin menu entries and the routine
  // buttons.
  controls.insert(controls.end(), {
      &N1,            &N2,
      &N3,            &N12,           &N9,              &N5,            &N4,
      &AdvListView1,  &Button10,      &Button11,        &btnClear,      &btnRemove,
      &Button10Inert, &Button11Inert, &btnClearInert,   &btnRemoveInert, &suiButton12,
      &lblPreset,
      &suiComboBox5,  &suiButton13,   &lblVideoQuality, &suiComboBox6,  &lblAudioQuality,
      &suiComboBox7,  &lblFrameRate,  &suiComboBox8,    &lblAspect,     &suiComboBox9,
      &lblFrameSize,  &suiComboBox10, &chkKeepAspect,   &chkOnePass,    &lblAfterMerge,   &suiComboBox1,  &lblOutputFolder,
      &suiEdit1,      &suiButton3,    &suiButton11,     &Label8,        &suiProgressBar1,
      &mmoLog,        &chkThreadMode, &lblFileExists,   &suiComboBox4,  &lblConcurrency,
      &suiComboBox3,  &lblPriority,   &suiComboBox2,    &grpLogLevel,   &btnStart,
      &btnPause,      &btnStop,
  });
  for (TButtonState &entry : SkinMenu) controls.push_back(&entry);
  for (TButtonState &button : RoutineButtons) controls.push_back(&button);
  return controls;
}

std::vector<TButtonState *> TForm1::ToolBarButtons() {
  return {&ToolButton1, &ToolButton12, &ToolButton2, &ToolButton8,  &ToolButton3,  &ToolButton5,
          &ToolButton4, &ToolButton9,  &ToolButton6, &ToolButton7,  &ToolButton10, &ToolButton11};
}

void TForm1::Button21Click() {
  const std::vector<TFileFilter> filters = ParseDialogFilter(kOpenDialogFilter);
  for (TOpenDialogRequest *dialog : {&OpenDialog1, &OpenDialog2}) {
    dialog->Filters = filters;
    dialog->FilterIndex = 0;
    dialog->FileMustExist = true;
  }
  OpenDialog1.MultiSelect = false;
  OpenDialog2.MultiSelect = true;
}

TLogLevel TForm1::ChosenLogLevel() const {
  const int index = grpLogLevel.ItemIndex;
  // An index outside llQuiet to llAll, such as -1 when nothing is selected, falls back to llInfo.
  return index >= llQuiet && index <= llAll ? static_cast<TLogLevel>(index) : llInfo;
}

void TForm1::ConverterLog(int AIndex, TLogLevel ALogLevel, const std::string &AMsg) {
  // For task 2 at a level whose value is 3, the line reads "#2.3: " followed by the message.
  std::string line = "#" + std::to_string(AIndex) + "." +
                     std::to_string(static_cast<int>(ALogLevel)) + ": " + AMsg;
  // owner_ matches only while this thread holds the state lock. The queued lines go in first so
  // that the memo keeps their order.
  if (owner_.load() == std::this_thread::get_id()) {
    // Logged by a call this thread makes with the lock held.
    TakePendingLog();
    mmoLog.Lines.push_back(std::move(line));
    return;
  }
  {
    // Other threads only queue the line; it reaches the memo on the next lock through
    // TakePendingLog.
    std::lock_guard<std::mutex> guard(pendingLogLock_);
    pendingLog_.push_back(std::move(line));
  }
  NotifyChanged();
}

void TForm1::TakePendingLog() {
  std::lock_guard<std::mutex> guard(pendingLogLock_);
  for (std::string &line : pendingLog_) mmoLog.Lines.push_back(std::move(line));
  pendingLog_.clear();
}

void TForm1::ShowHintOf(const std::string &name) {
  TChange change(*this);
  for (const TButtonState *button : ToolBarButtons()) {
    // A name with no match, or a button without a hint, leaves the current StatusHint unchanged.
    if (button->Name == name && !button->Hint.empty()) {
      StatusHint = button->Hint;
      return;
    }
  }
}

void TForm1::ClearHint() {
  TChange change(*this);
  StatusHint.clear();
}

void TForm1::ShowStatus(const std::string &text) {
  TChange change(*this);
  suiStatusBar2.SimpleText = text;
}

}  // namespace velmora
