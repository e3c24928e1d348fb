// The job list with the real source converter: adding files (rows, slots,
// ids, intermediate names, refusals; nothing written), removing, clearing and
// moving, and a full table.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "FormFixture.h"
#include "merge/ProgressPercent.h"
#include "libav/FFmpegHeaders.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FormFixture;

// Helpers for list tests on a form whose source converter is real.
class JobListTest : public FormFixture {
 protected:
  std::string Out(const std::string &name) const { return (fs::path(outputFolder) / name).string(); }
  // Matches whole log lines only, not prefixes.
  bool LogHas(const std::string &line) const {
    const auto &lines = form->mmoLog.Lines;
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Each list command has a live button and an inert twin. Exactly one of each pair is visible,
  // and the toolbar buttons are enabled only when the list has rows.
  void ExpectListCommandsAvailable(bool available) {
    for (const TButtonState *b : {&form->ToolButton12, &form->ToolButton2, &form->ToolButton3})
      EXPECT_EQ(b->Enabled, available) << b->Name;
    for (const TButtonState *b :
         {&form->Button10, &form->Button11, &form->btnClear, &form->btnRemove})
      EXPECT_EQ(b->Visible, available) << b->Name;
    for (const TButtonState *b : {&form->Button10Inert, &form->Button11Inert,
                                  &form->btnClearInert, &form->btnRemoveInert})
      EXPECT_EQ(b->Visible, !available) << b->Name;
  }
};

TEST_F(JobListTest, AddedFilesGetRowsSlotsAndIntermediateFiles) {
  ExpectListCommandsAvailable(false);
  const std::string a = Source("a.avi");
  const std::string b = Source("clip");
  Add(a);
  Add(b);

  ASSERT_EQ(form->AdvListView1.RowCount(), 2);
  // The columns are number, source, source format (the extension in capitals), intermediate
  // format, current time, progress, and state. "clip" has no extension, so its format column is
  // empty.
  EXPECT_EQ(form->AdvListView1.Rows[0].Columns,
            (std::vector<std::string>{"1", a, "AVI", "MPG", "0", "", "准备"}));
  EXPECT_EQ(form->AdvListView1.Rows[1].Columns,
            (std::vector<std::string>{"2", b, "", "MPG", "0", "", "准备"}));
  // A progress of -1 is a row with no bar yet.
  EXPECT_EQ(form->AdvListView1.Rows[1].Progress, -1);
  // The last file added becomes the selected and focused row.
  EXPECT_EQ(form->AdvListView1.Selected, 1);
  EXPECT_EQ(form->AdvListView1.Focused, 1);

  const TJobSlot &slot = form->JobSlot[0];
  EXPECT_EQ(slot.SlotState, "Full");
  EXPECT_EQ(slot.Input.FileName, a);
  EXPECT_EQ(slot.Input.ForceFormat, "");
  EXPECT_EQ(slot.Input.StartTimeMs, 0);
  // An intermediate is named from the source's stem with ".mpg" in the output folder, so "clip"
  // becomes clip.mpg.
  EXPECT_EQ(slot.Intermediate.FileName, Out("a.mpg"));
  EXPECT_EQ(form->JobSlot[1].Intermediate.FileName, Out("clip.mpg"));
  EXPECT_EQ(form->JobSlot[2].SlotState, "kong");
  // Each opened only to learn what it is: no task stays, and the output
  // folder gets nothing before a merge starts.
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(form->SourceConverter.TaskCount(), 0);
  // Ids begin at 1 and follow the order of adding.
  EXPECT_EQ(slot.Id, 1);
  EXPECT_EQ(form->JobSlot[1].Id, 2);

  // Adding resets the volume setting to its default of "256".
  EXPECT_EQ(form->Settings.AudioVolume, "256");
  EXPECT_TRUE(LogHas("装入成功."));
  // The converter's description of each opened input is in the log, once;
  // it comes before the input has a task, so with the index -1.
  EXPECT_EQ(std::count_if(form->mmoLog.Lines.begin(), form->mmoLog.Lines.end(),
                          [](const std::string &l) { return l.rfind("#-1.2: Input #0,", 0) == 0; }),
            2)
      << form->mmoLog.Text();
  EXPECT_TRUE(MessageTexts().empty());
  ExpectListCommandsAvailable(true);
  EXPECT_TRUE(form->suiButton3.Enabled);
}

TEST_F(JobListTest, TheIntermediateRecordTakesTheWindowsSettingsUnderTheirConditions) {
  TOutputSettings &s = form->Settings;
  // The window's settings are copied into the intermediate record when a source is added, and each
  // one is converted on the way.
  s.VideoCodec = "mpeg1video";
  s.AudioCodec = "AUTO";
  s.AudioBitRate = -2000;
  s.AudioSampleRate = "AUTO";
  s.AudioChannels = "1";
  s.VideoBitRate = 528000;
  s.FrameSize = "320*240";
  s.FrameRate = "25.00";
  s.AspectRatio = "4:3";
  s.VideoFilters = "hflip";
  s.TargetType = "vcd";
  s.TvNorm = "NTSC";
  s.AudioVolume = "512";  // reset to 256 by the add, so not taken
  Add(Source("a.mpg"));
  ASSERT_EQ(form->AdvListView1.RowCount(), 1) << form->mmoLog.Text();
  const TOutputOptions &o = form->JobSlot[0].Intermediate;
  EXPECT_EQ(o.VideoCodec, "mpeg1video");
  // "AUTO" becomes an empty codec, and the negative bit rate and the "AUTO" rate both become -1,
  // the record's value for "not set".
  EXPECT_EQ(o.AudioCodec, "");
  EXPECT_EQ(o.AudioBitrate, -1);
  EXPECT_EQ(o.AudioSampleRate, -1);
  EXPECT_EQ(o.AudioChannels, 1);
  EXPECT_EQ(o.VideoBitrate, 528000);
  EXPECT_EQ(o.FrameSize, "320*240");
  EXPECT_EQ(o.FrameRate, "25.00");
  EXPECT_EQ(o.AspectRatio, "4:3");
  EXPECT_EQ(o.VideoFilters, "hflip");
  // "vcd" maps to target 1 and "NTSC" to norm 2.
  EXPECT_EQ(o.Target, 1);
  EXPECT_EQ(o.TargetNorm, 2);
  // The volume is the reset 256, so the record carries -1 and no volume change.
  EXPECT_EQ(o.AudioVolume, -1);
  EXPECT_FALSE(o.DisableVideo);
  EXPECT_EQ(o.FileFormat, "");
}

// Adding writes nothing, whatever the file-exists rule: a file in the output
// folder under an intermediate's name stays as it was, and no listed source
// is ever named as an intermediate (the merge claims its names when it
// starts).
TEST_F(JobListTest, AddingWritesNothingAndNeverNamesASourceAsAnIntermediate) {
  // Both file-exists rules are checked, each time from an empty list and an empty output folder.
  for (const int rule : {0, 1}) {
    SCOPED_TRACE(rule);
    form->btnClearClick();
    fs::remove_all(outputFolder);
    fs::create_directories(outputFolder);
    form->SelectItem(form->suiComboBox4, rule);
    WriteFile(Out("b.mpg"), "earlier");
    // The source copied into the output folder as a.mpg is the name that a.avi's intermediate
    // would otherwise take.
    const std::string inOutput = CopySource(Out("a.mpg"));
    const std::string before = ReadFile(inOutput);
    Add(inOutput);
    Add(Source("a.avi"));  // its plain intermediate name is the listed source
    Add(Source("b.avi"));
    Add(Source("b.avi"));  // the same file twice: two rows
    ASSERT_EQ(form->AdvListView1.RowCount(), 4) << form->mmoLog.Text();
    for (int row = 0; row < 4; ++row)
      EXPECT_NE(form->JobSlot[row].Intermediate.FileName, inOutput) << row;
    // Only the two files that were there before remain in the output folder.
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"a.mpg", "b.mpg"}));
    EXPECT_EQ(ReadFile(inOutput), before);
    EXPECT_EQ(ReadFile(Out("b.mpg")), "earlier");
  }
}

TEST_F(JobListTest, DatSourcesAreOpenedAsMpeg) {
  const std::string dat = Source("VIDEO.DAT");
  Add(dat);
  ASSERT_EQ(form->AdvListView1.RowCount(), 1);
  // A .DAT source is opened with the MPEG format forced, yet its format column keeps the
  // extension.
  EXPECT_EQ(form->JobSlot[0].Input.ForceFormat, "mpeg");
  EXPECT_EQ(form->JobSlot[0].Media.Container, "mpeg");
  EXPECT_EQ(form->AdvListView1.Rows[0].Columns[kColSourceFormat], "DAT");
}

TEST_F(JobListTest, UnreadableFilesAreRefusedWithTheirPath) {
  // Filler bytes that the libraries do not recognise as media.
  const std::string junk = WriteFile(dir.file("src/junk.avi"), std::string(4096, '\x5a'));
  Add(junk);
  EXPECT_EQ(form->AdvListView1.RowCount(), 0);
  EXPECT_EQ(form->SourceConverter.TaskCount(), 0);
  EXPECT_TRUE(OutputFiles().empty());
  const auto boxes = platform.Calls("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Texts, (std::vector<std::string>{"无法识别的音频或视频文件！" + junk, "提示"}));
  EXPECT_EQ(boxes[0].Icon, TMsgIcon::Information);
  const auto &log = form->mmoLog.Lines;
  const auto failure = std::find_if(log.begin(), log.end(), [](const std::string &line) {
    return line.rfind("***文件打开失败: ", 0) == 0;
  });
  ASSERT_NE(failure, log.end());
  // The failure line is framed by an empty line on each side.
  EXPECT_EQ(*(failure - 1), "");
  EXPECT_EQ(*(failure + 1), "");
  ExpectListCommandsAvailable(false);
}

TEST_F(JobListTest, ScriptSourcesThatFailAreRegisteredOnlyForTheLowerCaseExtension) {
  const struct {
    const char *name;
    const char *message;
    bool registered;
  } cases[] = {
      {"clip.AVS", "无法识别的音频或视频文件！", false},
      {"clip.avs", "该文件类型注册成功！请重新加入该文件即可！", true},
  };
  for (const auto &c : cases) {
    platform.ClearCalls();
    const std::string script = WriteFile(dir.file(std::string("src/") + c.name), "Version()\n");
    Add(script);
    EXPECT_EQ(form->AdvListView1.RowCount(), 0);
    const std::string expected = c.registered ? c.message : c.message + script;
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{expected}) << c.name;
    // Registration writes the plugin folder, the program folder's LibAV, under the AviSynth key; a
    // refusal writes nothing.
    EXPECT_EQ(registry.ReadString("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\AviSynth", "plugindir2_5"),
              c.registered ? (fs::path(programFolder) / "LibAV").string() : "")
        << c.name;
  }
}

TEST_F(JobListTest, AFailedRegistrationIsShownAsAFailure) {
  // A plain file stands where the store's folder would have to be, so writing the store fails.
  WriteFile(dir.file("blocker"), "a file where the store's folder would be");
  TRegistryStore blocked(dir.file("blocker/registry.ini"));
  // The old form is destroyed before the new one is built on the blocked store.
  form.reset();
  form = std::make_unique<TForm1>(platform, blocked, programFolder);
  form->SetOutputFolder(outputFolder);
  Add(WriteFile(dir.file("src/clip.avs"), "Version()\n"));
  const auto boxes = platform.Calls("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  // The failure message starts with the failure text, names the store's path, and has the title
  // 错误.
  EXPECT_EQ(boxes[0].Texts[0].rfind("该文件类型注册失败：", 0), 0u) << boxes[0].Texts[0];
  EXPECT_NE(boxes[0].Texts[0].find("blocker/registry.ini"), std::string::npos);
  EXPECT_EQ(boxes[0].Texts[1], "错误");
}

TEST_F(JobListTest, DurationKeepsItsMilliseconds) {
  Add(CopySource(dir.file("src/long.mpg"), true));
  ASSERT_EQ(form->AdvListView1.RowCount(), 1);
  const std::int64_t us = form->JobSlot[0].Media.DurationUs;
  // Milliseconds are microseconds divided by 1000 and truncated, for example 1480500 µs gives 1480
  // ms.
  EXPECT_EQ(form->JobSlot[0].Intermediate.DurationMs, us / 1000);
  EXPECT_GT(form->JobSlot[0].Intermediate.DurationMs, 1400);
}

// A raw picture stream tells no duration: its packets are counted instead.
TEST_F(JobListTest, ASourceOfUnknownDurationIsAddedWithItsMeasuredLength) {
  const std::string raw = dir.file("src/pictures.mjpeg");
  test::Ffmpeg({"-f", "lavfi", "-i", "testsrc2=d=0.4:s=64x48:r=25", "-c:v", "mjpeg", "-f",
                "mjpeg", raw});
  Add(raw);
  ASSERT_EQ(form->AdvListView1.RowCount(), 1) << form->mmoLog.Text();
  // Ten pictures at 25 a second gives 10 × 40 = 400 ms.
  EXPECT_EQ(form->JobSlot[0].Intermediate.DurationMs, 400);  // ten pictures at 25 a second
  EXPECT_EQ(form->AdvListView1.Rows[0].Columns[kColSourceFormat], "MJPEG");
}

TEST_F(JobListTest, ATaskLogsOnItsThreadWhileTheModelIsHeld) {
  Add(Source("a.mpg"));
  TOutputOptions copy;
  copy.FileName = dir.file("copy.mpg");
  const int task = form->SourceConverter.CreateTask(Source("a.mpg"));
  ASSERT_EQ(task, 0);
  ASSERT_TRUE(form->SourceConverter.SetTaskOutput(task, copy.FileName, &copy));
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;
  // An index of -1 marks the end of all tasks; the condition variable wakes the waiting main
  // thread.
  form->SourceConverter.OnTerminate = [&](int index, bool, bool, const std::string &) {
    std::lock_guard<std::mutex> guard(lock);
    if (index == -1) ended = true;
    changed.notify_all();
  };
  {
    // Held all through the run: the worker's log lines must not wait for it.
    auto model = form->Lock();
    form->SourceConverter.StartTasks(1);
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return ended; });
  }
  // The handler captures locals, so it is removed before they go out of scope.
  form->SourceConverter.OnTerminate = nullptr;
  auto model = form->Lock();
  EXPECT_TRUE(std::any_of(form->mmoLog.Lines.begin(), form->mmoLog.Lines.end(),
                          [](const std::string &l) { return l.rfind("#0.", 0) == 0; }))
      << form->mmoLog.Text();
}

// Whole percents rounded down: 999/1000 gives 99. Values above the total give 100 and negative
// ones give 0. A zero total gives 0 rather than dividing. For 30000000/36000000, 83.33 gives 83
// with no overflow.
TEST(ProgressPercentTest, WholePercentsWithoutOverflowOrDivisionByZero) {
  const struct {
    std::int64_t done, total;
    int percent;
  } cases[] = {
      {0, 0, 0},       {500, 0, 0},         {250, 1000, 25},    {999, 1000, 99},
      {1500, 1000, 100}, {-5, 1000, 0},     {30000000, 36000000, 83},  // 10 h in ms
  };
  for (const auto &c : cases) EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done;
}

TEST_F(JobListTest, CancelledOrMissingChoicesAddNothing) {
  // No files are queued, so the dialog returns nothing and the list stays empty.
  form->N1Click();  // cancelled
  // A path that does not exist is skipped without a message.
  Add(dir.file("src/none.avi"));
  EXPECT_EQ(form->AdvListView1.RowCount(), 0);
  EXPECT_TRUE(MessageTexts().empty());
  const auto dialogs = platform.Calls("OpenFiles");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].Dialog.Name, "OpenDialog1");
  // The add menu's first item opens OpenDialog1 for a single file, with the all-types filter
  // selected.
  EXPECT_FALSE(dialogs[0].Dialog.MultiSelect);
  EXPECT_EQ(dialogs[0].Dialog.FilterIndex, 0);
  EXPECT_EQ(dialogs[0].Dialog.Filters.front().Description, "所有支持的文件类型");
}

TEST_F(JobListTest, SeveralChosenOrDroppedFilesAreAddedInTheirOrder) {
  const std::string a = Source("a.mpg"), b = Source("b.mpg"), c = Source("c.mpg");
  // Files keep the order they were chosen in, and a missing path among them is skipped.
  platform.QueueFiles({c, dir.file("src/missing.mpg"), a});
  form->N2Click();
  // The second add item allows choosing several files.
  EXPECT_TRUE(platform.Calls("OpenFiles").back().Dialog.MultiSelect);
  form->AddDroppedFiles({b});
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{c, a, b}));
  EXPECT_EQ(Column(kColNumber), (std::vector<std::string>{"1", "2", "3"}));

  // Dropped files are ignored while adding is disabled.
  form->ToolButton1.Enabled = false;  // as while a merge runs
  form->AddDroppedFiles({a});
  EXPECT_EQ(form->AdvListView1.RowCount(), 3);
}

// Every chosen file that is not listed is named in one message after the
// others were added: a text file among good ones (whether the libraries
// refuse it or open it as something without picture and sound), a folder,
// an unreadable file.
TEST_F(JobListTest, EveryRefusedFileIsNamedInOneMessage) {
  // A single refused file gets the usual refusal with its path.
  const std::string a = Source("a.mpg"), b = Source("b.mpg");
  const std::string notes = WriteFile(dir.file("src/notes.txt"), "第一段\n第二段\n");
  platform.QueueFiles({a, notes, b});
  form->N2Click();
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{a, b}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"无法识别的音频或视频文件！" + notes});

  platform.ClearCalls();
  const std::string folder = dir.file("src/folder");
  fs::create_directories(folder);
  const std::string junk = WriteFile(dir.file("src/junk.avi"), std::string(4096, '\x5a'));
  const std::string c = Source("c.mpg");
  platform.QueueFiles({folder, c, junk, notes});
  form->N2Click();
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{a, b, c}));
  // Several refused files share one message: a heading with their count, then one line each, in
  // the order they were chosen. A folder gets its own reason.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "以下 3 个文件没有加入列表：\n" + folder +
                                "：是一个文件夹，不是媒体文件\n无法识别的音频或视频文件！" + junk +
                                "\n无法识别的音频或视频文件！" + notes});
}

// Each edit test starts with a, b and c listed in that order; paths keeps them for comparing rows
// and slots.
class JobListEditTest : public JobListTest {
 protected:
  void SetUp() override {
    JobListTest::SetUp();
    for (const char *name : {"a.mpg", "b.mpg", "c.mpg"}) {
      paths.push_back(Source(name));
      Add(paths.back());
    }
    ASSERT_EQ(form->AdvListView1.RowCount(), 3);
  }
  // The slots' sources for the rows listed, which must match the rows after any edit.
  std::vector<std::string> SlotSources() const {
    std::vector<std::string> sources;
    for (int i = 0; i < form->AdvListView1.RowCount(); ++i)
      sources.push_back(form->JobSlot[i].Input.FileName);
    return sources;
  }
  std::vector<std::string> paths;
};

// An id stays with its source through moves, sorting and removals. The plan's order matches the
// rows, a new source gets the next unused id, and the number column is renumbered.
TEST_F(JobListEditTest, EachSourceKeepsItsIdThroughMovesSortsAndRemovals) {
  // The id each row's source holds, in row order, and the plan's.
  const auto rowIds = [this] {
    std::vector<int> ids;
    for (int i = 0; i < form->AdvListView1.RowCount(); ++i) ids.push_back(form->JobSlot[i].Id);
    return ids;
  };
  const auto planIds = [this] {
    std::vector<int> ids;
    for (const TMergeSource &source : form->MergePlan().Sources) ids.push_back(source.Id);
    return ids;
  };
  EXPECT_EQ(rowIds(), (std::vector<int>{1, 2, 3}));
  form->SelectRow(0);
  form->Button11Click();  // a moves below b
  EXPECT_EQ(rowIds(), (std::vector<int>{2, 1, 3}));
  form->mnuSortByNameClick();
  EXPECT_EQ(rowIds(), (std::vector<int>{1, 2, 3}));
  form->SelectRow(1);
  form->btnRemoveClick();  // b goes
  EXPECT_EQ(SlotSources(), (std::vector<std::string>{paths[0], paths[2]}));
  EXPECT_EQ(rowIds(), (std::vector<int>{1, 3}));
  EXPECT_EQ(planIds(), rowIds());
  Add(Source("d.mpg"));  // a new source gets a new id, never a removed one's
  EXPECT_EQ(rowIds(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Column(kColNumber), (std::vector<std::string>{"1", "2", "3"}));
}

// Removing the middle row selects the row that moves into its place and frees slot 2. Each removal
// also marks a slot from the end as "DELETED": 100 first, then 99, then 98.
TEST_F(JobListEditTest, RemovingTheMiddleRowRenumbersAndSelectsTheNext) {
  form->SelectRow(1);
  form->btnRemoveClick();
  EXPECT_EQ(Column(kColNumber), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{paths[0], paths[2]}));
  EXPECT_EQ(SlotSources(), Column(kColSource));
  EXPECT_EQ(form->AdvListView1.Selected, 1);
  EXPECT_EQ(form->JobSlot[2].SlotState, "kong");
  EXPECT_EQ(form->JobSlot[100].SlotState, "DELETED");

  form->btnRemoveClick();  // the last row: the one before it is selected
  EXPECT_EQ(form->AdvListView1.Selected, 0);
  form->btnRemoveClick();
  EXPECT_EQ(form->AdvListView1.Selected, -1);
  ExpectListCommandsAvailable(false);
  EXPECT_EQ(form->JobSlot[98].SlotState, "DELETED");
}

// The remove button asks for a selection when there is none, while the Delete key does nothing
// silently.
TEST_F(JobListEditTest, RemovingWithoutASelectionAsksForOne) {
  form->SelectRow(-1);
  form->btnRemoveClick();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请先选择您需要删除的项目！"});
  EXPECT_EQ(form->AdvListView1.RowCount(), 3);
  form->DeleteKeyDown();  // the Delete key asks nothing
  EXPECT_EQ(MessageTexts().size(), 1u);
  form->SelectRow(0);
  form->DeleteKeyDown();
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{paths[1], paths[2]}));
}

TEST_F(JobListEditTest, MovingSwapsRowsAndSlotsButNotPastTheEnds) {
  const auto rows = form->AdvListView1.Rows;
  form->SelectRow(0);
  // Moving the first row up or the last row down changes nothing.
  form->Button10Click();
  form->SelectRow(2);
  form->Button11Click();
  EXPECT_EQ(Column(kColSource), paths);
  EXPECT_EQ(SlotSources(), paths);

  form->SelectRow(0);
  form->Button11Click();
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{paths[1], paths[0], paths[2]}));
  EXPECT_EQ(SlotSources(), Column(kColSource));
  EXPECT_EQ(Column(kColNumber), (std::vector<std::string>{"1", "2", "3"}));
  // The selection and focus follow the moved row, so a second move pushes the same source further
  // down.
  EXPECT_EQ(form->AdvListView1.Selected, 1);
  EXPECT_EQ(form->AdvListView1.Focused, 1);
  form->Button11Click();  // the selection went with the row
  EXPECT_EQ(Column(kColSource), (std::vector<std::string>{paths[1], paths[2], paths[0]}));
}

TEST_F(JobListEditTest, ClearingEmptiesTheListTheSlotsAndTheSettings) {
  form->SelectRow(1);
  form->btnRemoveClick();
  form->Settings.VideoCodec = "libx264";
  form->Settings.VideoBitRate = 528000;
  form->suiProgressBar1.Position = 40;
  // Clearing resets the progress bar, frees every slot, and reloads the settings of the type
  // shown.
  form->btnClearClick();
  EXPECT_EQ(form->AdvListView1.RowCount(), 0);
  EXPECT_EQ(form->suiProgressBar1.Position, 0);
  // The shown type's own settings (the AVI type's MPEG-4 with its DivX tag).
  EXPECT_EQ(form->Settings.VideoCodec, "mpeg4");
  EXPECT_EQ(form->Settings.VideoTag, "DX50");
  EXPECT_EQ(form->Settings.VideoBitRate, -1);
  for (const TJobSlot &slot : form->JobSlot) EXPECT_EQ(slot.SlotState, "kong");
  ExpectListCommandsAvailable(false);
  EXPECT_TRUE(form->ToolButton1.Enabled);
}

TEST_F(JobListTest, AFullTableRefusesTheNextAddCleanly) {
  const std::string a = Source("a.mpg");
  // One more copy than there are slots; the last one is refused with the full-list message.
  platform.QueueFiles(std::vector<std::string>(kJobSlotCount + 1, a));
  form->N2Click();
  EXPECT_EQ(form->AdvListView1.RowCount(), kJobSlotCount);
  EXPECT_EQ(form->JobSlot[100].SlotState, "Full");
  const std::string full = "列表已满，无法再加入文件！请先清空列表后再添加。";
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{full});

  // A removal does not free its slot before the list is cleared: the add
  // menu says so before any file is picked, a drop after it.
  form->btnRemoveClick();
  const std::vector<std::string> files = OutputFiles();
  const std::size_t dialogs = platform.Calls("OpenFiles").size();
  form->N1Click();
  form->AddDroppedFiles({a});
  EXPECT_EQ(platform.Calls("OpenFiles").size(), dialogs);
  EXPECT_EQ(form->AdvListView1.RowCount(), kJobSlotCount - 1);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{full, full, full}));
  EXPECT_EQ(OutputFiles(), files);

  // After clearing, the table accepts files again.
  form->btnClearClick();
  Add(a);
  EXPECT_EQ(form->AdvListView1.RowCount(), 1);
}

}  // namespace
}  // namespace velmora
