// The merge driver on real small sources: the whole road from "合并" to the
// final file, one source, stopping and pausing in both phases, the merge
// bar, and the intermediate and final frame rates.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MergeFixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EventGate;
using test::MergeFixture;

class MergeDriverTest : public MergeFixture {
 protected:
  void CloseDuringMerge(bool inJoin);

  // Adds the sources and picks the AVI preset.
  void AddAll(const std::vector<std::string> &sources) {
    form->SelectItem(form->suiComboBox5, 0);
    form->suiComboBox5Change();
    for (const std::string &source : sources) Add(source);
    ASSERT_EQ(form->AdvListView1.RowCount(), static_cast<int>(sources.size()))
        << form->mmoLog.Text();
  }
  // Holds a converter's first progress report at the gate.
  static void GateProgress(TFFmpegVCL &converter, EventGate &gate) {
    auto handler = converter.OnProgress;
    converter.OnProgress = [handler, &gate](int i, int f, int fps, int d, float q, float b,
                                            std::int64_t s, int t) {
      handler(i, f, fps, d, q, b, s, t);
      gate.Pass();
    };
  }
  void GateSourceProgress(EventGate &gate) { GateProgress(form->SourceConverter, gate); }
  void GateJoinProgress(EventGate &gate) { GateProgress(form->JoinConverter, gate); }
  // Presses "停止" on a thread of its own (the stop waits for the task the
  // gate holds) and lets the gate go once the stop is under way.
  void StopAt(EventGate &gate) {
    std::thread stopper([this] { form->btnStopClick(); });
    WaitFor([&] { return form->StoppedByUser == kYes; });
    gate.Open();
    stopper.join();
  }
  void ExpectIdle() {
    auto lock = form->Lock();
    EXPECT_EQ(form->JoinPhase, kNo);
    EXPECT_EQ(form->Paused, kNo);
    for (const TControl *on : std::initializer_list<const TControl *>{
             &form->ToolButton1, &form->ToolButton12, &form->ToolButton2, &form->ToolButton3,
             &form->suiButton3, &form->suiComboBox5, &form->suiComboBox6, &form->ToolButton6})
      EXPECT_TRUE(on->Enabled) << on->Name;
    EXPECT_FALSE(form->ToolButton5.Enabled);
    EXPECT_FALSE(form->ToolButton4.Enabled);
    EXPECT_TRUE(form->btnRemove.Visible);
  }
};

TEST_F(MergeDriverTest, ThreeSourcesBecomeAllOfTheFirstAndTheIntermediatesGo) {
  const std::vector<std::string> sources = {Source("a.avi"), Source("b.mkv"), Source("c.mp4")};
  std::vector<std::string> checksums;
  for (const std::string &source : sources) checksums.push_back(Checksum(source));
  AddAll(sources);

  // The sizes of the three intermediates when the sources have ended, and
  // of the joined one when the final encode has read it.
  std::mutex sizesLock;
  std::vector<std::uintmax_t> parts;
  std::uintmax_t joined = 0;
  auto sourceEnd = form->SourceConverter.OnTerminate;
  form->SourceConverter.OnTerminate = [&, sourceEnd](int i, bool f, bool e, const std::string &m) {
    if (i < 0) {
      std::lock_guard<std::mutex> guard(sizesLock);
      for (const char *name : {"a.mpg", "b.mpg", "c.mpg"})
        parts.push_back(fs::file_size(Out(name)));
    }
    sourceEnd(i, f, e, m);
  };
  auto joinEnd = form->JoinConverter.OnTerminate;
  form->JoinConverter.OnTerminate = [&, joinEnd](int i, bool f, bool e, const std::string &m) {
    if (i == 0) {
      std::lock_guard<std::mutex> guard(sizesLock);
      joined = fs::file_size(Out("a.mpg"));
    }
    joinEnd(i, f, e, m);
  };

  const TMergeResult result = Merge();
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message << "\n" << form->mmoLog.Text();
  {
    std::lock_guard<std::mutex> guard(sizesLock);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(joined, parts[0] + parts[1] + parts[2]);  // b.mpg and c.mpg appended to a.mpg
  }
  EXPECT_EQ(result.OutputPath, Out("ALL_a.avi"));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_a.avi"});
  for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(Checksum(sources[i]), checksums[i]);
  EXPECT_EQ(Column(kColStatus), (std::vector<std::string>(3, kStatusFinished)));
  for (const TListRow &row : form->AdvListView1.Rows) EXPECT_EQ(row.Progress, 100);
  EXPECT_EQ(form->suiProgressBar1.Position, 100);
  EXPECT_EQ(form->suiStatusBar2.SimpleText, result.Message);
  EXPECT_EQ(result.Message.rfind("合并完成：" + Out("ALL_a.avi"), 0), 0u) << result.Message;
  EXPECT_NE(std::find(form->mmoLog.Lines.begin(), form->mmoLog.Lines.end(), result.Message),
            form->mmoLog.Lines.end());
  EXPECT_EQ(form->Caption, "Velmora");
  EXPECT_TRUE(MessageTexts().empty());
  // The window's default finishing action opens the output folder.
  const auto opened = platform.Calls("ShellOpen");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Texts[0], outputFolder);
  ExpectIdle();
}

TEST_F(MergeDriverTest, AMergeEndingBehindOtherWindowsIsSaidByADesktopNotice) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active);
    platform.ClearCalls();
    platform.SetWindowActive(active);
    form->btnClearClick();
    AddAll({Source("a.avi"), Source("b.avi")});
    form->SelectItem(form->suiComboBox1, 0);
    const TMergeResult result = Merge();
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
    const auto notices = platform.Calls("Notify");
    if (active) {
      EXPECT_TRUE(notices.empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].Texts, (std::vector<std::string>{"Velmora", result.Message}));
    }
    EXPECT_EQ(platform.TaskProgress(), -1);  // the task bar shows no progress after it
    fs::remove(result.OutputPath);
  }
}

// "恢复默认" shows only while the settings differ from the type's own: a
// merge with nothing changed leaves it away; during a merge, whose settings
// are locked, it is unavailable.
TEST_F(MergeDriverTest, TheRestoreLinkFollowsTheSettingsAndIsUnavailableDuringAMerge) {
  AddAll({Source("a.avi"), Source("b.avi")});
  form->SelectItem(form->suiComboBox1, 0);
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);
  ASSERT_EQ(Merge().Outcome, TMergeOutcome::Done);
  {
    auto lock = form->Lock();
    EXPECT_FALSE(form->lnkRestoreDefaults.Visible);
  }
  platform.ClearCalls();
  form->ClearListClick();  // nothing to lose: no question
  EXPECT_TRUE(MessageTexts().empty());

  AddAll({Source("c.avi"), Source("d.avi")});
  form->SelectItem(form->suiComboBox5, 34);  // MJPEG passed over: its codec stays
  form->suiComboBox5Change();
  form->SelectItem(form->suiComboBox5, 0);
  form->suiComboBox5Change();
  EXPECT_TRUE(form->lnkRestoreDefaults.Visible);
  EXPECT_TRUE(form->lnkRestoreDefaults.Enabled);
  EventGate gate;
  GateSourceProgress(gate);
  form->btnStartClick();
  WaitFor([&] { return gate.Reached(); });
  {
    auto lock = form->Lock();
    EXPECT_TRUE(form->lnkRestoreDefaults.Visible);
    EXPECT_FALSE(form->lnkRestoreDefaults.Enabled);
  }
  gate.Open();
  ASSERT_EQ(WaitForMergeEnd(1).Outcome, TMergeOutcome::Done);
  auto lock = form->Lock();
  EXPECT_TRUE(form->lnkRestoreDefaults.Enabled);
}

// A finishing action that the desktop cannot carry out is said, with the
// output's path, also when the desktop refuses after it started.
TEST_F(MergeDriverTest, AnOutputFolderTheDesktopCannotOpenIsSaidWithTheOutputsPath) {
  AddAll({Source("a.avi"), Source("b.avi")});
  platform.SetShellOpenRefusal(TOpenRefusal::NoProgram);
  const TMergeResult result = Merge();
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "合并已完成，但无法打开输出文件夹：" + outputFolder +
                                "\n原因：系统中没有可以打开它的文件管理器。\n输出文件：" +
                                Out("ALL_a.avi")});
  ExpectIdle();
}

TEST_F(MergeDriverTest, OneSourceIsConvertedAndReadBackWithoutAppending) {
  AddAll({CopySource(dir.file("src/only.avi"), true)});
  form->SelectItem(form->suiComboBox1, 0);
  const TMergeResult result = Merge();
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
  EXPECT_NEAR(result.Check.durationUs, 1500000, result.Check.toleranceUs);
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_only.avi"});
  EXPECT_TRUE(platform.Calls("ShellOpen").empty());
  EXPECT_TRUE(platform.Calls("Shutdown").empty());
}

// After a merge on either road every row shows its whole source, and a file
// added next is numbered after the rows that are there.
TEST_F(MergeDriverTest, AfterEachRoadTheRowsAreWholeAndNumberedInOrder) {
  for (const bool onePass : {false, true}) {
    SCOPED_TRACE(onePass);
    form->btnClearClick();
    AddAll({CopySource(dir.file("src/a.avi"), true), CopySource(dir.file("src/b.avi"), true)});
    form->SelectItem(form->suiComboBox1, 0);
    form->chkOnePassClick(onePass);
    const TMergeResult result = Merge();
    ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
    EXPECT_EQ(Column(kColCurrentTime), (std::vector<std::string>(2, "1   (秒)")));
    EXPECT_EQ(Column(kColStatus), (std::vector<std::string>(2, kStatusFinished)));
    Add(Source("c.avi"));
    EXPECT_EQ(Column(kColNumber), (std::vector<std::string>{"1", "2", "3"}));
    fs::remove(result.OutputPath);
  }
}

TEST_F(MergeDriverTest, NumberedIntermediateNamesAreMadeAgainFromTheirBase) {
  WriteFile(Out("a.mpg"), "earlier");  // not a source: kept, never written
  const std::string a = Source("a.avi");
  AddAll({a, a});
  const auto intermediates = [this] {
    std::vector<std::string> paths;
    for (const TMergeSource &source : form->Job.PreparedPlan().Sources)
      paths.push_back(source.IntermediatePath);
    return paths;
  };
  ASSERT_TRUE(form->Button14Click());
  EXPECT_EQ(intermediates(), (std::vector<std::string>{Out("a(New_1).mpg"), Out("a(New_2).mpg")}));
  EXPECT_EQ(ReadFile(Out("a.mpg")), "earlier");
  // An existing file is never an intermediate, whatever the rule: the
  // intermediates go after the merge.
  form->SelectItem(form->suiComboBox4, 1);
  ASSERT_TRUE(form->Button14Click());
  EXPECT_EQ(intermediates(), (std::vector<std::string>{Out("a(New_1).mpg"), Out("a(New_2).mpg")}));
  EXPECT_EQ(ReadFile(Out("a.mpg")), "earlier");
}

TEST_F(MergeDriverTest, AStopDuringTheSourcesKeepsTheIntermediatesAndMakesNothingMore) {
  ReportOften();
  AddAll({LongSource("a.mpg"), Source("b.avi"), Source("c.avi")});
  form->SelectItem(form->suiComboBox1, 2);  // would open the folder after a merge
  EventGate gate;
  GateSourceProgress(gate);
  form->btnStartClick();
  WaitFor([&] { return gate.Reached(); });
  StopAt(gate);
  const TMergeResult result = WaitForMergeEnd(0);

  EXPECT_EQ(result.Outcome, TMergeOutcome::Stopped);
  EXPECT_EQ(Column(kColStatus),
            (std::vector<std::string>{kStatusStopped, kStatusReady, kStatusReady}));
  // The question asked first.
  ASSERT_EQ(platform.Calls("MessageBox").size(), 1u);
  EXPECT_EQ(platform.Calls("MessageBox")[0].Texts,
            (std::vector<std::string>{"您确实要终止目前的转换工作吗？", "提示信息"}));
  EXPECT_EQ(platform.Calls("MessageBox")[0].Buttons, TMsgButtons::OkCancel);
  // The intermediates stay; no final file, no finishing action.
  const std::vector<std::string> files = OutputFiles();
  for (const char *name : {"a.mpg", "b.mpg", "c.mpg"})
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  EXPECT_FALSE(fs::exists(Out("ALL_a.avi")));
  EXPECT_TRUE(platform.Calls("ShellOpen").empty());
  EXPECT_EQ(form->StoppedByUser, kYes);
  EXPECT_EQ(form->suiStatusBar2.SimpleText, "合并已停止。");
  // The window's settings are the output type's, as before the merge.
  EXPECT_EQ(form->Settings.VideoCodec, "mpeg4");
  EXPECT_EQ(form->Settings.VideoTag, "DX50");
  ExpectIdle();
}

// Closing the window in either phase of a merge asks first; agreed, it ends
// the merge: no join after the sources, no finishing action, nothing the
// merge made left in the output folder, the sources untouched and the
// window's temporary folder gone.
void MergeDriverTest::CloseDuringMerge(bool inJoin) {
  ReportOften();
  const std::vector<std::string> sources = {LongSource("a.mpg"), Source("b.avi")};
  std::vector<std::string> before;
  for (const std::string &source : sources) before.push_back(Checksum(source));
  AddAll(sources);
  form->SelectItem(form->suiComboBox1, 1);  // "直接关闭计算机"
  const fs::path temp = fs::path(programFolder) / "temp";
  fs::create_directories(temp);
  EventGate gate;
  if (inJoin) {
    GateJoinProgress(gate);
  } else {
    GateSourceProgress(gate);
  }
  form->btnStartClick();
  WaitFor([&] { return gate.Reached(); });
  // The held conversion goes on, and the window closes while it runs.
  gate.Open();
  platform.QueueAnswer(TMsgAnswer::Yes);
  EXPECT_TRUE(form->FormCloseQuery());
  const auto asked = platform.Calls("MessageBox");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Texts[0], "合并正在进行，确定要停止合并并退出吗？");
  EXPECT_EQ(asked[0].Buttons, TMsgButtons::YesNo);
  form->FormClose();
  form.reset();

  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(platform.Calls("Shutdown").empty());
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
  for (std::size_t i = 0; i < sources.size(); ++i)
    EXPECT_EQ(Checksum(sources[i]), before[i]) << sources[i];
}

TEST_F(MergeDriverTest, ClosingTheWindowDuringTheSourcesEndsTheMergeQuietly) {
  CloseDuringMerge(false);
}

TEST_F(MergeDriverTest, ClosingTheWindowDuringTheJoinEndsTheMergeQuietly) {
  CloseDuringMerge(true);
}

TEST_F(MergeDriverTest, NotClosingTheWindowLetsTheMergeGoOn) {
  ReportOften();
  AddAll({LongSource("a.mpg"), Source("b.avi")});
  form->SelectItem(form->suiComboBox1, 0);
  EventGate gate;
  GateSourceProgress(gate);
  form->btnStartClick();
  WaitFor([&] { return gate.Reached(); });
  platform.QueueAnswer(TMsgAnswer::No);
  EXPECT_FALSE(form->FormCloseQuery());
  gate.Open();
  const TMergeResult result = WaitForMergeEnd(0);
  EXPECT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"ALL_a.avi"});
}

TEST_F(MergeDriverTest, AStopCancelledChangesNothing) {
  ReportOften();
  AddAll({LongSource("a.mpg")});
  EventGate gate;
  GateSourceProgress(gate);
  form->btnStartClick();
  WaitFor([&] { return gate.Reached(); });
  platform.QueueAnswer(TMsgAnswer::Cancel);
  form->btnStopClick();
  {
    auto lock = form->Lock();
    EXPECT_EQ(form->StoppedByUser, kNo);
    EXPECT_TRUE(form->ToolButton4.Enabled);
  }
  // The work waited while the question was open, and goes on after it.
  EXPECT_FALSE(form->Job.Paused());
  gate.Open();
  EXPECT_EQ(WaitForMergeEnd(0).Outcome, TMergeOutcome::Done);
}

TEST_F(MergeDriverTest, AStopDuringTheJoinStillShutsTheComputerDown) {
  ReportOften();
  AddAll({LongSource("a.mpg"), Source("b.avi")});
  form->SelectItem(form->suiComboBox1, 1);  // "直接关闭计算机"
  EventGate gate;
  GateJoinProgress(gate);
  form->btnStartClick();
  WaitFor([&] { return gate.Reached() && form->JoinPhase == kYes; });
  StopAt(gate);
  const TMergeResult result = WaitForMergeEnd(0);

  EXPECT_EQ(result.Outcome, TMergeOutcome::Stopped);
  EXPECT_EQ(platform.Calls("Shutdown").size(), 1u);
  // The intermediates go as after every join, and so does the unfinished
  // output: nothing under the final name.
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
  EXPECT_NE(form->suiProgressBar1.Position, 100);
  ExpectIdle();
}

TEST_F(MergeDriverTest, PausingAndResumingInBothPhases) {
  ReportOften();
  AddAll({LongSource("a.mpg"), LongSource("b.mpg")});
  form->SelectItem(form->suiComboBox1, 0);
  EventGate sources, join;
  GateSourceProgress(sources);
  GateJoinProgress(join);
  form->btnStartClick();
  WaitFor([&] { return sources.Reached() && Column(kColStatus)[0] == kStatusConverting; });

  form->btnPauseClick();
  {
    auto lock = form->Lock();
    EXPECT_EQ(form->Paused, kYes);
    EXPECT_EQ(Column(kColStatus)[0], kStatusPaused);
    EXPECT_TRUE(form->ToolButton3.Enabled);  // "合并" now resumes
    EXPECT_FALSE(form->ToolButton5.Enabled);
    EXPECT_TRUE(form->ToolButton4.Enabled);
    EXPECT_TRUE(form->SourceConverter.Task(0).RunControl().Paused());
  }
  sources.Open();
  form->btnStartClick();
  {
    auto lock = form->Lock();
    EXPECT_EQ(form->Paused, kNo);
    EXPECT_FALSE(form->SourceConverter.Task(0).RunControl().Paused());
    EXPECT_FALSE(form->ToolButton3.Enabled);
    EXPECT_TRUE(form->ToolButton5.Enabled);
  }

  WaitFor([&] { return join.Reached(); });
  form->btnPauseClick();
  {
    auto lock = form->Lock();
    EXPECT_EQ(form->JoinPhase, kYes);
    EXPECT_EQ(form->Paused, kYes);
    EXPECT_TRUE(form->JoinConverter.Task(0).RunControl().Paused());
    EXPECT_TRUE(form->ToolButton3.Enabled);
  }
  join.Open();
  form->btnStartClick();
  {
    auto lock = form->Lock();
    EXPECT_FALSE(form->JoinConverter.Task(0).RunControl().Paused());
  }
  const TMergeResult result = WaitForMergeEnd(0);
  EXPECT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
  EXPECT_EQ(Column(kColStatus), (std::vector<std::string>(2, kStatusFinished)));
}

TEST_F(MergeDriverTest, TheMergeBarFollowsTheWholeMergeAndFifteenFramesBecomeTwentyFiveOnTheWay) {
  ReportOften();
  AddAll({LongSource("a.mpg"), Source("b.avi")});
  form->SelectItem(form->suiComboBox1, 0);
  form->SelectItem(form->suiComboBox8, 2);  // "15.00"
  ASSERT_EQ(form->suiComboBox8.Text, "15.00");
  form->suiProgressBar1.Position = 37;  // left from an earlier merge
  // The merge bar and the status bar, looked at on every change while
  // waiting for the end: the bar starts from nothing and never goes back,
  // the step never goes back either.
  std::vector<int> bar;
  std::vector<std::string> statuses;
  form->btnStartClick();
  WaitFor([&] {
    if (form->LastMerge.Count == 0) {
      bar.push_back(form->suiProgressBar1.Position);
      statuses.push_back(form->suiStatusBar2.SimpleText);
    }
    return form->LastMerge.Count > 0;
  });
  const TMergeResult result = Result();
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.Message;
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.front(), 0);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_GT(*std::max_element(bar.begin(), bar.end()), 0);
  int lastStep = 0;
  for (const std::string &text : statuses) {
    if (text.rfind("第 ", 0) != 0) continue;
    const int step = std::stoi(text.substr(std::string("第 ").size()));
    EXPECT_GE(step, lastStep) << text;
    lastStep = step;
  }
  EXPECT_EQ(lastStep, 4);  // two sources, the join, the output
  EXPECT_EQ(form->suiProgressBar1.Position, 100);
  // The intermediates the merge made keep the sources' rate.
  for (const TMergeSource &source : form->Job.PreparedPlan().Sources)
    EXPECT_EQ(source.Intermediate.FrameRate, "25.00");
  EXPECT_EQ(StreamEntry(result.OutputPath, "video", "r_frame_rate"), "15/1");
}

}  // namespace
}  // namespace velmora
