#pragma once
// The main window as a form model: the state of every control under its
// name, the window's fields, its three converters and the handlers. The
// class is implemented over several files named by what they do; a view
// mirrors the controls into widgets and forwards the user's input to the
// handlers. One lock guards all state: handlers take it themselves, readers
// on other threads take it through Lock(). After each outermost handler the
// change listener is called, on the thread that made the change and without
// the lock held.
//
// The merge itself is a job of its own (TMergeJob): the window turns its
// controls into a plan, starts the job, and turns the job's events into its
// rows, merge bar, status bar and log. The window keeps no copy of the
// merge: what it encodes, which files it makes and where it stands are the
// job's; each listed source has an id that the plan and the job's reports
// carry, so a report finds its row whatever moved.
//
// Handlers call the converters with the lock held, and the converters log
// with their own locks held; so a log line never waits for this lock: on the
// thread that holds it the line goes straight into mmoLog, on any other one
// it waits in a small queue of its own that the next holder of the lock
// empties into mmoLog. The job's other events come on its own thread, which
// handles them with the lock: a converter's thread never waits for it. Code
// that holds the lock must still not wait for the job's thread or for the
// GUI thread, whose handlers need the lock too.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "app/Controls.h"
#include "app/MediaInfoValues.h"
#include "app/OutputSummary.h"
#include "app/Platform.h"
#include "app/ProgramFiles.h"
#include "app/RegistryStore.h"
#include "app/SkinLoader.h"
#include "converter/FFmpegVCL.h"
#include "converter/OptionRecords.h"
#include "libav/ProgramFolder.h"
#include "merge/MergeJob.h"
#include "merge/OutputSettings.h"
#include "merge/SourceMedia.h"
#include "merge/SourceOrder.h"

namespace velmora {

inline constexpr int kJobSlotCount = 101;

// Slot states, compared as exact text.
inline constexpr const char *kSlotFree = "kong";
inline constexpr const char *kSlotFull = "Full";
inline constexpr const char *kSlotDeleted = "DELETED";

// Texts of the merge flags.
inline constexpr const char *kYes = "YES";
inline constexpr const char *kNo = "NO";

// Columns of the job list.
enum TJobColumn {
  kColNumber = 0,
  kColSource = 1,
  kColSourceFormat = 2,
  kColIntermediateFormat = 3,
  kColCurrentTime = 4,
  kColProgress = 5,
  kColStatus = 6,
};

// Status texts of the job list's last column.
inline constexpr const char *kStatusReady = "准备";
inline constexpr const char *kStatusConverting = "转换中...";
inline constexpr const char *kStatusPaused = "暂停";
inline constexpr const char *kStatusStopped = "停止";
inline constexpr const char *kStatusFinished = "完成";
// A source the merge could read only in part (cut short, a damaged tail).
inline constexpr const char *kStatusIncomplete = "不完整";
// A source that the merge refused or could not convert; its row's hint says why.
inline constexpr const char *kStatusFailed = "失败";

// The intermediate-format column while one pass is chosen: no intermediate
// file is made.
inline constexpr const char *kNoIntermediate = "无";

// One entry of the job table: row i of the list is slot i.
struct TJobSlot {
  TInputOptions Input;
  TOutputOptions Intermediate;  // how the source becomes its intermediate file
  TSourceMedia Media;           // what the source is, as read when it was added
  std::string SlotState = kSlotFree;
  int Id = 0;  // the listed source's id (from 1), kept through moves and sorts
};

// How the window's last merge ended; its Count grows by one when a merge is
// over (after its finishing action), so that a program can wait for it.
struct TMergeResult {
  int Count = 0;  // merges ended since the window was made
  TMergeOutcome Outcome = TMergeOutcome::None;
  std::string Message;      // what the status bar shows
  std::string OutputPath;   // the final file (empty when none was to be made)
  TMergeCheckReport Check;  // the output's check, when it was made
};

// The job list's columns: header and width.
std::vector<TListColumn> JobListColumns();

// What the main window asks of the program's other windows, wired in by the
// program's start-up; an empty entry does nothing. Each is called on the GUI
// thread without the window's lock held, and returns when the window it
// shows has closed.
struct TOtherWindows {
  std::function<void()> StartupPasswordCheck;  // every time the main window is shown
  std::function<void()> ShowAbout;             // the About window TForm4
  std::function<void()> ShowUpdate;            // the online update window TForm6
  std::function<void(const TMediaInfoValues &)> ShowMediaInfo;  // TForm9
};

// The outcome of writing the script-source registration.
struct TRegistrationResult {
  bool Written = false;
  std::string Error;  // what failed, when not written
};

class TForm1 : private TMergeListener {
 public:
  // `files` says where the settings file, the temporary folder, the skins
  // and LibAV/ are; the registry store receives the script-source
  // registration.
  TForm1(TPlatform &platform, TRegistryStore &registry, const TProgramFiles &files);
  // The files of a program in `programFolder`.
  TForm1(TPlatform &platform, TRegistryStore &registry,
         const std::string &programFolder = ProgramFolder());
  ~TForm1();
  TForm1(const TForm1 &) = delete;
  TForm1 &operator=(const TForm1 &) = delete;

  // Holds the state lock (re-entrant) while it lives. Once it is held,
  // mmoLog also has the lines logged meanwhile on other threads.
  class TStateLock {
   public:
    TStateLock(TForm1 &form, bool wait);
    ~TStateLock();
    TStateLock(const TStateLock &) = delete;
    TStateLock &operator=(const TStateLock &) = delete;
    bool OwnsLock() const { return form_ != nullptr; }

   private:
    TForm1 *form_;
  };
  // For a reader on any thread.
  TStateLock Lock() { return TStateLock(*this, true); }
  // The same without waiting: it owns the state only when the lock was free
  // (or already held by the caller).
  TStateLock TryLock() { return TStateLock(*this, false); }
  // Called after every change (null: none), on the thread that made it,
  // which may hold a converter's locks: the listener must not wait for the
  // state lock. Replacing the listener waits until a call of the old one has
  // returned.
  void SetChangeListener(std::function<void()> listener);
  // Every control of the window, for views that mirror visibility and
  // availability by name.
  std::vector<TControl *> Controls();
  // The tool bar's buttons and separators, left to right.
  std::vector<TButtonState *> ToolBarButtons();
  const std::string &ProgramFolderPath() const { return files_.ProgramFolder; }
  const TProgramFiles &Files() const { return files_; }

  // ---- The window -------------------------------------------------------
  std::string Caption = "Velmora";
  TStatusBarState suiStatusBar2{"suiStatusBar2"};
  // The tool button under the mouse: its hint, shown beside the status
  // bar's text and never in its place.
  std::string StatusHint;

  // Tool bar; ToolButton8, 9 and 10 are separators.
  TButtonState ToolButton1{"ToolButton1", "  添加  ", true, "添加要转换合并的文件"};
  TButtonState ToolButton12{"ToolButton12", "删除", true, "从列表中删除选中的文件"};
  TButtonState ToolButton2{"ToolButton2", "清空", true, "清空转换列表"};
  TButtonState ToolButton8{"ToolButton8", ""};
  TButtonState ToolButton3{"ToolButton3", "合并", true, "开始合并转换视频"};
  TButtonState ToolButton5{"ToolButton5", "暂停", true, "暂停合并视频转换"};
  TButtonState ToolButton4{"ToolButton4", "停止", true, "停止视频合并"};
  TButtonState ToolButton9{"ToolButton9", ""};
  TButtonState ToolButton6{"ToolButton6", "高级选项", true, "高级选项，设置更多的转换类型和参数"};
  TButtonState ToolButton7{"ToolButton7", "皮肤", true, "更换软件外观皮肤"};
  TButtonState ToolButton10{"ToolButton10", ""};
  TButtonState ToolButton11{"ToolButton11", "帮助", true, "软件帮助"};

  // The add button's menu.
  TButtonState N1{"N1", "添加一个视频文件"};
  TButtonState N2{"N2", "添加多个视频文件"};
  // The help menu.
  TButtonState N3{"N3", "帮助系统?"};
  TButtonState N12{"N12", "网上升级..."};
  TButtonState N9{"N9", "软件网站"};
  TButtonState N5{"N5", "作者联系信箱"};
  TButtonState N4{"N4", "关于软件"};
  // The skin menu, in menu order.
  std::vector<TButtonState> SkinMenu;
  // The window's look.
  TSkinState Skin;

  // The job list and its buttons: each working button has an inert twin
  // with the same caption that is shown while the command is unavailable.
  TListViewState AdvListView1{"AdvListView1", JobListColumns(), kColProgress};
  TButtonState Button10{"Button10", "上移"};
  TButtonState Button11{"Button11", "下移"};
  TButtonState btnClear{"btnClear", "清空"};
  TButtonState btnRemove{"btnRemove", "移除"};
  TButtonState Button10Inert{"Button10Inert", "上移"};
  TButtonState Button11Inert{"Button11Inert", "下移"};
  TButtonState btnClearInert{"btnClearInert", "清空"};
  TButtonState btnRemoveInert{"btnRemoveInert", "移除"};
  TButtonState suiButton12{"suiButton12", "信息"};
  // The list's context menu: the sources sorted by name or by recording time.
  TButtonState mnuSortByName{"mnuSortByName", "按文件名排序"};
  TButtonState mnuSortByTime{"mnuSortByTime", "按录制时间排序"};
  // Under the list: which road the merge will take, why, and about how large
  // the output will be; each row's hint is its source's line of the plan.
  // Both kept current with the summary line.
  TLabelState lblMergePlan{"lblMergePlan", ""};

  // Output settings.
  TLabelState lblPreset{"lblPreset", "输出文件类型选择："};
  TComboBoxState suiComboBox5{"suiComboBox5"};
  TButtonState suiButton13{"suiButton13", "高级选项..."};
  TLabelState lblVideoQuality{"lblVideoQuality", "视频质量："};
  TComboBoxState suiComboBox6{"suiComboBox6"};
  TLabelState lblAudioQuality{"lblAudioQuality", "音频质量："};
  TComboBoxState suiComboBox7{"suiComboBox7"};
  TLabelState lblFrameRate{"lblFrameRate", "视频帧率："};
  TComboBoxState suiComboBox8{"suiComboBox8"};
  TLabelState lblAspect{"lblAspect", "视频长宽比："};
  TComboBoxState suiComboBox9{"suiComboBox9"};
  TLabelState lblFrameSize{"lblFrameSize", "视频宽度和高度："};
  TComboBoxState suiComboBox10{"suiComboBox10"};
  // Pictures scaled into the frame keeping their shape, black bands around.
  TCheckBoxState chkKeepAspect{"chkKeepAspect", "保持画面比例（加黑边）", true};
  // Every source decoded once into the output, without intermediate files.
  TCheckBoxState chkOnePass{"chkOnePass", "一次编码（不生成临时文件）", false};
  TLabelState lblAfterMerge{"lblAfterMerge", "视频合并完毕后："};
  TComboBoxState suiComboBox1{"suiComboBox1"};
  // What the merge will write, kept current after every change while no
  // merge runs; the link beside it is shown while the settings in force are
  // not the output type's own.
  TLabelState lblOutputSummary{"lblOutputSummary", ""};
  TButtonState lnkRestoreDefaults{"lnkRestoreDefaults", "恢复默认", false};

  // Output folder.
  TLabelState lblOutputFolder{"lblOutputFolder", "输出目录："};
  TEditState suiEdit1{"suiEdit1"};
  TButtonState suiButton3{"suiButton3", "浏览..."};
  TButtonState suiButton11{"suiButton11", "打开"};

  // Merge bar.
  TLabelState Label8{"Label8", "视频合并进度："};
  TProgressBarState suiProgressBar1{"suiProgressBar1"};

  // Hidden controls.
  TMemoState mmoLog{"mmoLog", false};
  TCheckBoxState chkThreadMode{"chkThreadMode", "Thread Mode", true, false};
  TLabelState lblFileExists{"lblFileExists", "如果输出目标文件存在：", false};
  TComboBoxState suiComboBox4{"suiComboBox4", false};
  TLabelState lblConcurrency{"lblConcurrency", "同时进行转换的文件个数：", false};
  TComboBoxState suiComboBox3{"suiComboBox3", false};
  TLabelState lblPriority{"lblPriority", "CPU占用率修改项目：", false};
  TComboBoxState suiComboBox2{"suiComboBox2", false};
  TRadioGroupState grpLogLevel{
      "grpLogLevel", "Log Level", {"None", "Error", "Info", "Debug", "All"}, 2, false};
  // Hidden twins of the merge commands.
  TButtonState btnStart{"btnStart", "Start", false};
  TButtonState btnPause{"btnPause", "Pause", false};
  TButtonState btnStop{"btnStop", "Stop", false};
  // Hidden buttons that carry the window's internal routines.
  std::vector<TButtonState> RoutineButtons;

  // The two open-file dialogs.
  TOpenDialogRequest OpenDialog1{"OpenDialog1", {}};
  TOpenDialogRequest OpenDialog2{"OpenDialog2", {}};

  // ---- Fields -----------------------------------------------------------
  std::string OutputFolder;
  TOutputSettings Settings;
  int PresetNumber = 0;      // 1..45; 0 before the first preset
  int ChosenTypeNumber = 0;  // 1..38; 0 none
  std::array<TJobSlot, kJobSlotCount> JobSlot;

  // Merge state: the window's own view of the job's phase ("YES" while the
  // merge joins or writes its output, while it is paused, once the user
  // confirmed a stop) and the merge's last progress record.
  std::string JoinPhase = kNo;
  std::string Paused = kNo;
  std::string StoppedByUser = kNo;
  TMergeProgressRecord MergeProgress;
  // How the last merge ended.
  TMergeResult LastMerge;

  // What the last information request found, for the information window.
  TMediaInfoValues MediaInfo;
  TOtherWindows Windows;
  // Names the codecs the settings leave to the library, for the summary line.
  TDefaultCodecs DefaultCodecs = LibraryDefaultCodecs;

  // ---- The merge and the converters (declared last: they go first, before
  // the state their handlers write) ------------------------------------------
  TFFmpegVCL ProbeConverter;
  TMergeJob Job;
  // The merge's converters: sources into intermediates (also the tasks made
  // when files are listed), and the joined file into the output.
  TFFmpegVCL &SourceConverter = Job.SourceConverter;
  TFFmpegVCL &JoinConverter = Job.JoinConverter;

  // ---- Job list ---------------------------------------------------------
  void Button6Click();  // add one file through OpenDialog1
  void N1Click();       // the same
  void N2Click();       // add several files through OpenDialog2
  // Files dropped on the job list, added in the given order as N2 adds them.
  void AddDroppedFiles(const std::vector<std::string> &paths);
  void btnRemoveClick();
  void btnClearClick();
  void Button10Click();  // move the selected row up
  void Button11Click();  // move the selected row down
  // "清空" of the tool bar and of the list: asks first while the settings in
  // force are not the output type's own, as clearing resets them.
  void ClearListClick();
  // Moves row `from` to place `to` by single steps, as "上移" and "下移" do
  // (a row dragged to a new place).
  void MoveRow(int from, int to);
  // The rows in the order `sort` gives, moved as MoveRow moves them; the
  // selected source stays selected.
  void SortRows(TSourceSort sort);
  void mnuSortByNameClick();
  void mnuSortByTimeClick();
  void Button15Click();  // every slot free
  // The user selected a row (-1: none).
  void SelectRow(int row);
  // The Delete key on the job list: removes the selected row while removing
  // is available.
  void DeleteKeyDown();

  // ---- Output presets and settings --------------------------------------
  void suiComboBox5Change();
  // The user picked an entry of a box (without running its change handler).
  void SelectItem(TComboBoxState &box, int index);
  // The frame size box changed: a 16:9 or 4:3 size (within 2 %) selects the
  // aspect entry of that shape.
  void suiComboBox10Change();
  // "恢复默认": the output type's own settings, as choosing it after a clear.
  void lnkRestoreDefaultsClick();
  // Another window changed the output settings outside the window's
  // handlers: the summary line follows.
  void OutputSettingsChanged();
  void Button30Click();  // reset all output settings
  // The settings the output type shown in suiComboBox5 gives by itself: what
  // the window starts with, what a clear leaves and what "恢复默认" puts
  // back, so that the window has one default for each type. Until they are
  // changed they are nobody's choice: a type picked next starts from no
  // settings, as it would right after a clear.
  void ApplyShownTypeSettings();
  void Button32Click();  // lock the output-settings controls
  void Button33Click();  // unlock them

  // ---- Advanced options ---------------------------------------------------
  // Opens the advanced-options wizard, whose windows live in a layer above
  // this one; set by the program's start-up (null: the buttons do nothing).
  std::function<void()> OnAdvancedOptions;
  void ToolButton6Click();   // the tool bar's "高级选项"
  void suiButton13Click();   // "高级选项..." beside the preset box

  // ---- Output folder and system actions ---------------------------------
  // Shows and uses `folder` as the output folder.
  void SetOutputFolder(const std::string &folder);
  void suiButton3Click();   // choose the output folder
  // The output folder typed into suiEdit1 (the edit lost the focus or
  // Enter was pressed): an existing folder is used and stored as a chosen one
  // is; a missing one is offered to be made; otherwise the field shows the
  // folder in use again.
  void suiEdit1Exit(const std::string &text);
  void suiButton11Click();  // open it; a failure is shown
  bool Button20Click();     // open the output folder; false when the desktop refused
  bool Button18Click();     // shut the computer down; false when refused
  TRegistrationResult Button24Click();  // write the script-source registration

  // ---- Start-up, settings and closing -------------------------------------
  // The steps of the window's creation, in their order; the program's
  // start-up runs them once, right after making the window.
  void FormCreate();
  // The window is being shown: the start-up password check.
  void FormShow();
  // Before closing: while a merge runs the user is asked whether to stop it
  // and quit (false: the window stays and the merge goes on); then the
  // merge ends, its files go, and the converters' events are detached.
  bool FormCloseQuery();
  // On close: the temporary folder goes.
  void FormClose();
  void Button1Click();   // apply the stored skin
  void Button17Click();  // read the output folder from the settings file
  void Button23Click();  // empty and remove the temporary folder
  // The error box for an error that reached the application.
  void DoException(std::exception_ptr error);
  // A skin menu entry (MSNStyle1Click … xpgreen1Click): its look, then its
  // value stored.
  void SkinMenuClick(const std::string &entryName);

  // ---- Help menu -----------------------------------------------------------
  void N3Click();   // the help file
  void N12Click();  // the online update window
  void N9Click();   // the web site
  void N5Click();   // a mail to the makers
  void N4Click();   // the About window

  // ---- Media information ---------------------------------------------------
  // The selected row's file in the information window (a double click on
  // the list, or "信息").
  void AdvListView1DblClick();
  void suiButton12Click();

  // ---- Status bar hints --------------------------------------------------
  // The mouse is over the tool button `name`: its hint shows in the status bar.
  void ShowHintOf(const std::string &name);
  // The mouse left it: the hint goes.
  void ClearHint();
  // A notice of the program's own in the status bar (until a merge says more).
  void ShowStatus(const std::string &text);

  // ---- Merge commands -----------------------------------------------------
  void btnStartClick();  // start, or resume when paused
  void btnPauseClick();
  void btnStopClick();  // asks first

  // ---- The merge's internal routines ---------------------------------------
  // The merge as the controls ask for it.
  TMergePlan MergePlan() const;
  // Prepares the merge of the listed sources; false when the merge cannot
  // start (the window is idle again and has said why).
  bool Button14Click();
  // What the merge's intermediates and its final encode are made with, as
  // the merge itself works them out from the controls (nothing changes).
  TOutputSettings Button28Click() const;
  TOutputSettings Button29Click() const;
  // The final file's record, as the merge of the controls would write it.
  TOutputOptions FinalOutputOptions() const;
  // The stored choices of chkKeepAspect and chkOnePass, read at creation;
  // a click stores its box's choice.
  void ReadStoredChoices();
  void StoreChoice(TCheckBoxState &box, bool checked);
  void chkKeepAspectClick(bool checked);
  void chkOnePassClick(bool checked);
  // The final file's extension.
  std::string FinalExtension() const;

  // The converters' log lines, appended to mmoLog as "#" index "." level
  // ": " message; callable on any thread, never waits for the state lock.
  void ConverterLog(int AIndex, TLogLevel ALogLevel, const std::string &AMsg);

 private:
  // Holds the lock for one handler; the outermost one announces the change
  // when it ends.
  class TChange {
   public:
    explicit TChange(TForm1 &form);
    ~TChange();
    TChange(const TChange &) = delete;
    TChange &operator=(const TChange &) = delete;

   private:
    TForm1 &form_;
    std::optional<TStateLock> lock_;
  };

  void Button21Click();  // the dialogs' filter
  // The skin loader's complaint, when it has one, into the log.
  void LogSkinProblem(const std::string &problem);
  // Writes the output folder as "OutPath"; a failure goes into the log.
  void StoreOutputFolder(const std::string &folder);
  // The fallback output folder, made with its parents, stored and used.
  void UseDefaultOutputFolder();
  // What the desktop is asked to open, and how a failure is said: the
  // message's first line, the kind of program that opens such a target
  // ("网页浏览器"), and a last line that tells where to find it by hand ("":
  // none).
  struct TDesktopOpen {
    std::string Target;
    std::string Failure;
    std::string Program;
    std::string Where;
  };
  // Opens it with the desktop; a message box says why and where when that
  // cannot be done, also when the desktop refuses it after it started.
  // Without the lock held.
  bool OpenWithDesktop(const TDesktopOpen &open);
  // The message of a failed opening (no refusal: it could not start).
  void SayOpenFailure(const TDesktopOpen &open, std::optional<TOpenRefusal> refusal);
  // Reads the selected row's file into MediaInfo; false when there is none.
  bool ReadMediaInfo();
  void NotifyChanged();
  // The summary line and, while a merge runs, its state in the status bar;
  // with the lock held, at the end of every outermost handler.
  void UpdateWindowLines();
  TLogLevel ChosenLogLevel() const;

  // Job list steps.
  // Loads the codec libraries when needed; false (reason in mmoLog) when they
  // cannot be loaded.
  bool PrepareSourceConverter();
  // The per-file steps of an add; false when the list has no free slot left,
  // so the files behind this one are not tried. A file that cannot be
  // listed gets its line (its path and why) in `refused`.
  bool AddSourceFile(const std::string &path, std::vector<std::string> &refused);
  // Adds the files in their order; a folder, a pipe or a device is refused
  // with what it is, and a missing file too when `sayMissing` (a dialog's
  // choice that went meanwhile is passed over). Every refused file is named
  // in one message after the others were added.
  void AddChosenFiles(const std::vector<std::string> &paths, bool sayMissing = false);
  int FirstFreeSlot() const;
  // The row of the listed source with this id (-1: none).
  int RowOfSource(int id) const;
  // True while a slot is free; otherwise says that the list is full, so that
  // nobody picks files that cannot be added.
  bool HasRoomForMore();
  std::string IntermediateName(const std::string &source) const;
  bool IsListedSource(const std::string &path, const std::string &adding) const;
  // A file the libraries could not open: its line for the refusal message,
  // or "" when a message of its own said what follows (a script source).
  std::string OpenFailureLine(const std::string &path);
  void AddLogBlock(const std::string &line);
  void ShowInformation(const std::string &text);
  void ShowListButtons(bool available);
  void SetListCommandsAvailable(bool available);
  void MakeAddedFileCommandsAvailable();
  void RenumberRows();
  // Each row's intermediate format, or kNoIntermediate while one pass is chosen.
  void ShowIntermediateFormats();
  void MoveSelectedRow(int step);
  // The output-settings controls that a merge locks.
  std::vector<TControl *> OutputSettingsControls();

  // Output presets.
  void FillQualityBoxes(int presetIndex);
  // The settings are still those ApplyShownTypeSettings gave.
  bool SettingsAreTheShownTypesOwn() const;
  // What ApplyShownTypeSettings gave (nothing before it ran).
  std::optional<TOutputSettings> shownTypeSettings_;

  // Merge steps.
  // The quality boxes' selected texts.
  TQualityChoice QualityChoice() const;
  // False when the merge could not be prepared.
  bool FreshStart();
  void SetMergeCommands(bool start, bool pause, bool stop);
  // What a merge locks, available again; the merge commands for idle.
  void ReturnToIdle();
  // The merge's result in the status bar and the log.
  void ReportMergeResult(const std::string &message);
  void RecordMergeEnd(TMergeOutcome outcome, const std::string &message,
                      const std::string &output, const TMergeCheckReport &check = {});
  void ShowMergeMessage(const std::string &message, bool error);
  // The rows of the sources the merge refused or could not convert: marked
  // failed, with the reason as their hint.
  void MarkFailedSources(const TMergeResultRecord &result);
  void MarkFailedRow(int row, const std::string &reason);
  // The job's events (on the job's thread, or on the thread of a command).
  void PhaseChanged(TMergePhase phase) override;
  void SourceChanged(const TSourceStatus &status) override;
  void Progress(const TMergeProgressRecord &record) override;
  void Log(int task, TLogLevel level, const std::string &message) override;
  void Ended(const TMergeResultRecord &result) override;
  // The end of a merge for the desktop: no task bar progress any more, and a
  // notice when the window is not the active one. Without the lock held.
  void TellTheDesktop(const std::string &message);

  TPlatform &platform_;
  TRegistryStore &registry_;
  TProgramFiles files_;
  TSkinLoader skins_;
  // Moves the lines queued by other threads into mmoLog; with the lock held.
  void TakePendingLog();

  std::recursive_mutex stateLock_;
  int lockDepth_ = 0;    // holders on the owning thread
  int changeDepth_ = 0;  // handlers running on the owning thread
  std::atomic<std::thread::id> owner_{};
  std::mutex pendingLogLock_;  // taken last, with nothing else inside
  std::vector<std::string> pendingLog_;
  std::mutex listenerLock_;
  std::function<void()> listener_;

  std::atomic<bool> closing_{false};  // the window goes: events change nothing
  // Lives as long as the window: what the desktop reports later about an
  // opening reaches the window only while it is there.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  int nextSourceId_ = 1;              // the id the next listed source gets
};

}  // namespace velmora
