// The job list: adding sources (each opened once to learn what it is, and
// given a job slot and an id; nothing is written and no task is kept until
// a merge starts), removing, clearing and moving rows, and which list
// commands are available.
#include <algorithm>
#include <climits>

#include "app/FileKindText.h"
#include "app/MainForm.h"
#include "merge/FileNames.h"
#include "merge/ListedSource.h"
#include "merge/OutputRecords.h"
#include "merge/SourceMedia.h"

namespace velmora {

namespace {

constexpr const char *kListFullMessage = "列表已满，无法再加入文件！请先清空列表后再添加。";
constexpr const char *kUnknownMediaText = "无法识别的音频或视频文件！";

// The format column's text: the extension without its dot, upper-cased.
std::string FormatColumn(const std::string &path) {
  const std::string extension = FileExtension(path);
  return AsciiUpper(extension.empty() ? extension : extension.substr(1));
}

}  // namespace

// ---- Adding -----------------------------------------------------------------

void TForm1::Button6Click() {
  TChange change(*this);
  if (!PrepareSourceConverter() || !HasRoomForMore()) return;
  const std::vector<std::string> chosen = platform_.OpenFiles(OpenDialog1);
  if (!chosen.empty()) AddChosenFiles({chosen.front()});
}

void TForm1::N1Click() { Button6Click(); }

void TForm1::N2Click() {
  TChange change(*this);
  if (!PrepareSourceConverter() || !HasRoomForMore()) return;
  AddChosenFiles(platform_.OpenFiles(OpenDialog2));
}

void TForm1::AddDroppedFiles(const std::vector<std::string> &paths) {
  TChange change(*this);
  // While a merge runs the list takes no files.
  if (paths.empty() || !ToolButton1.Enabled) return;
  if (!PrepareSourceConverter()) return;
  AddChosenFiles(paths, true);
}

bool TForm1::PrepareSourceConverter() {
  SourceConverter.SetLogLevel(ChosenLogLevel());
  if (SourceConverter.LibrariesLoaded()) return true;
  if (SourceConverter.LoadLibraries(files_.LibraryFolder())) return true;
  mmoLog.Lines.push_back(SourceConverter.LastError());
  return false;
}

void TForm1::AddChosenFiles(const std::vector<std::string> &paths, bool sayMissing) {
  // Every file that is not listed is named, together, once.
  std::vector<std::string> refused;
  for (const std::string &path : paths) {
    const TFileKind kind = KindOfFile(path);
    if (kind == TFileKind::Missing && !sayMissing) continue;
    if (kind != TFileKind::Regular) {
      refused.push_back(NotAFileText(path, kind));
      continue;
    }
    if (!AddSourceFile(path, refused)) break;
  }
  if (refused.empty()) return;
  std::string text;
  if (refused.size() > 1) text = "以下 " + std::to_string(refused.size()) + " 个文件没有加入列表：";
  for (const std::string &line : refused) text += (text.empty() ? "" : "\n") + line;
  ShowInformation(text);
}

int TForm1::FirstFreeSlot() const {
  for (int i = 0; i < kJobSlotCount; ++i)
    if (JobSlot[i].SlotState == kSlotFree) return i;
  return -1;
}

bool TForm1::HasRoomForMore() {
  if (FirstFreeSlot() >= 0) return true;
  ShowInformation(kListFullMessage);
  return false;
}

bool TForm1::AddSourceFile(const std::string &path, std::vector<std::string> &refused) {
  const int slot = FirstFreeSlot();
  if (slot < 0) return HasRoomForMore();
  TInputOptions input = ListedSource(path, "", Settings).Input;
  const int task = SourceConverter.CreateTask(path, &input);
  if (task < 0) {
    if (std::string line = OpenFailureLine(path); !line.empty()) refused.push_back(std::move(line));
    return true;
  }
  // What the source is, for its line of the merge plan; the task goes at
  // once: the merge opens its sources itself when it starts.
  const TSourceMedia media = DescribeSource(SourceConverter.TaskInputContext(task));
  SourceConverter.DeleteTask(task);
  // A file the libraries open without a picture or a sound in it (a text
  // file read as subtitles or data) has nothing to merge.
  if (!media.HasVideo && !media.HasAudio) {
    AddLogBlock("***文件中没有视频或音频: " + path);
    refused.push_back(kUnknownMediaText + path);
    return true;
  }
  const std::int64_t durationUs = media.DurationUs;

  Settings.AudioVolume = "256";
  TMergeSource listed = ListedSource(path, IntermediateName(path), Settings);

  TOutputOptions &intermediate = listed.Intermediate;
  // Exact milliseconds, so that no source loses the fraction of its last
  // second; an unknown duration sets no limit.
  if (durationUs > 0)
    intermediate.DurationMs = static_cast<int>(std::min<std::int64_t>(durationUs / 1000, INT_MAX));

  const int row = AdvListView1.AddRow(
      {"", path, FormatColumn(path), FormatColumn(intermediate.FileName), "0", "", kStatusReady});
  input.StartTimeMs = 0;
  JobSlot[slot] = {input, intermediate, media, kSlotFull, nextSourceId_++};
  RenumberRows();
  AdvListView1.SelectAndFocus(row);
  AddLogBlock("装入成功.");
  MakeAddedFileCommandsAvailable();
  return true;
}

std::string TForm1::OpenFailureLine(const std::string &path) {
  AddLogBlock("***文件打开失败: " + SourceConverter.LastError());
  if (FileExtension(path) != ".avs") return kUnknownMediaText + path;
  const TRegistrationResult registration = Button24Click();
  if (registration.Written)
    ShowInformation("该文件类型注册成功！请重新加入该文件即可！");
  else
    platform_.MessageBox("该文件类型注册失败：" + registration.Error, "错误", TMsgButtons::Ok,
                         TMsgIcon::Error);
  return {};
}

std::string TForm1::IntermediateName(const std::string &source) const {
  const TFileExistsRule rule =
      suiComboBox4.ItemIndex == 1 ? TFileExistsRule::Overwrite : TFileExistsRule::NewName;
  return ListedIntermediateName(source, OutputFolder, rule, [&](const std::string &name) {
    return IsListedSource(name, source);
  });
}

bool TForm1::IsListedSource(const std::string &path, const std::string &adding) const {
  if (SameFile(path, adding)) return true;
  return std::any_of(JobSlot.begin(), JobSlot.end(), [&](const TJobSlot &slot) {
    return slot.SlotState == kSlotFull && SameFile(path, slot.Input.FileName);
  });
}

void TForm1::AddLogBlock(const std::string &line) {
  mmoLog.Lines.insert(mmoLog.Lines.end(), {"", line, ""});
}

void TForm1::ShowInformation(const std::string &text) {
  platform_.MessageBox(text, "提示", TMsgButtons::Ok, TMsgIcon::Information);
}

// ---- Availability ---------------------------------------------------------------

void TForm1::ShowListButtons(bool available) {
  for (TButtonState *working : {&Button10, &Button11, &btnClear, &btnRemove})
    working->Visible = available;
  for (TButtonState *inert : {&Button10Inert, &Button11Inert, &btnClearInert, &btnRemoveInert})
    inert->Visible = !available;
}

void TForm1::SetListCommandsAvailable(bool available) {
  for (TButtonState *button : {&ToolButton12, &ToolButton2, &ToolButton3})
    button->Enabled = available;
  ShowListButtons(available);
}

void TForm1::MakeAddedFileCommandsAvailable() {
  for (TControl *control : std::initializer_list<TControl *>{
           &ToolButton12, &suiButton3, &suiComboBox2, &suiComboBox3, &suiComboBox4})
    control->Enabled = true;
  Button33Click();
  SetListCommandsAvailable(true);
}

// ---- Removing, clearing, moving ---------------------------------------------------

void TForm1::RenumberRows() {
  for (int row = 0; row < AdvListView1.RowCount(); ++row)
    AdvListView1.Rows[row].Columns[kColNumber] = std::to_string(row + 1);
}

void TForm1::ShowIntermediateFormats() {
  for (int row = 0; row < AdvListView1.RowCount(); ++row)
    AdvListView1.Rows[row].Columns[kColIntermediateFormat] =
        chkOnePass.Checked ? kNoIntermediate : FormatColumn(JobSlot[row].Intermediate.FileName);
}

void TForm1::btnRemoveClick() {
  TChange change(*this);
  const int k = AdvListView1.Selected;
  if (!AdvListView1.ValidRow(k)) {
    ShowInformation("请先选择您需要删除的项目！");
    return;
  }
  AdvListView1.DeleteRow(k);
  // The removed record moves to the end of the table and stays out of use
  // until the list is cleared.
  JobSlot[k].SlotState = kSlotDeleted;
  for (int i = k; i < kJobSlotCount - 1; ++i) std::swap(JobSlot[i], JobSlot[i + 1]);
  RenumberRows();
  const int rows = AdvListView1.RowCount();
  AdvListView1.SelectAndFocus(k < rows ? k : k - 1);
  SetListCommandsAvailable(rows > 0);
}

void TForm1::btnClearClick() {
  TChange change(*this);
  ApplyShownTypeSettings();
  suiProgressBar1.Position = 0;
  // The intermediates a stopped merge kept are of no use without the list.
  Job.RemoveLeftovers();
  AdvListView1.Clear();
  for (TButtonState *add : {&ToolButton1, &N1, &N2}) add->Enabled = true;
  SetListCommandsAvailable(false);
  Button15Click();
}

void TForm1::Button15Click() {
  TChange change(*this);
  for (TJobSlot &slot : JobSlot) slot.SlotState = kSlotFree;
}

void TForm1::MoveSelectedRow(int step) {
  TChange change(*this);
  const int k = AdvListView1.Selected;
  const int j = k + step;
  if (!AdvListView1.ValidRow(k) || !AdvListView1.ValidRow(j)) return;
  std::swap(AdvListView1.Rows[k], AdvListView1.Rows[j]);
  // The selection follows the moved source, so that it can be moved on.
  AdvListView1.SelectAndFocus(j);
  // The source's slot, with its id, goes with its row.
  std::swap(JobSlot[k], JobSlot[j]);
  RenumberRows();
}

void TForm1::Button10Click() { MoveSelectedRow(-1); }

void TForm1::Button11Click() { MoveSelectedRow(+1); }

void TForm1::SelectRow(int row) {
  TChange change(*this);
  AdvListView1.Selected = AdvListView1.ValidRow(row) ? row : -1;
  AdvListView1.Focused = AdvListView1.Selected;
}

void TForm1::DeleteKeyDown() {
  TChange change(*this);
  if (ToolButton12.Enabled && AdvListView1.ValidRow(AdvListView1.Selected)) btnRemoveClick();
}

}  // namespace velmora
