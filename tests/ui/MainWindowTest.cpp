// The main window's view on the offscreen platform over a model with a
// scripted platform: named widgets, input reaching the handlers, changes
// from other threads reaching the widgets through the event loop, drops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/MainForm.h"
#include "app/ScriptedPlatform.h"
#include "MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/CjkFont.h"
#include "ui/MainWindow.h"
#include "ui/ProgressBarDelegate.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public test::MainWindowFixture {
 protected:
  template <typename Widget = QWidget>
  Widget *Find(const char *name) {
    return window.findChild<Widget *>(name);
  }
  int ShownRows() { return Find<QTreeWidget>("AdvListView1")->topLevelItemCount(); }
};

TEST_F(MainWindowTest, EveryControlHasAWidgetOrMenuEntryUnderItsName) {
  for (const TControl *control : form.Controls())
    EXPECT_NE(window.findChild<QObject *>(QString::fromStdString(control->Name)), nullptr)
        << control->Name;
  auto *list = Find<QTreeWidget>("AdvListView1");
  ASSERT_EQ(list->columnCount(), 7);
  EXPECT_EQ(list->headerItem()->text(1), "视频源文件");
  EXPECT_EQ(list->columnWidth(5), 150);
  EXPECT_EQ(Find<QLabel>("Label8")->text(), "视频合并进度：");
  EXPECT_EQ(Find<QComboBox>("suiComboBox5")->count(), 45);
  EXPECT_EQ(Find<QComboBox>("suiComboBox6")->currentText(), "528 kbps(中等质量)");
  EXPECT_FALSE(Find("ToolButton12")->isEnabled());
}

TEST_F(MainWindowTest, TheKeepAspectBoxShowsTheModelAndAClickReachesIt) {
  RunEventLoop();
  auto *box = Find<QCheckBox>("chkKeepAspect");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "保持画面比例（加黑边）");
  EXPECT_TRUE(box->isChecked());
  box->click();
  EXPECT_FALSE(form.chkKeepAspect.Checked);
  form.Button32Click();  // a merge locks the output settings
  RunEventLoop();
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());
}

TEST_F(MainWindowTest, TheFontHasChineseGlyphs) {
  EXPECT_TRUE(QFontMetrics(QApplication::font()).inFont(QChar(0x5408)))  // 合
      << QApplication::font().family().toStdString();
}

TEST_F(MainWindowTest, TheRemoveButtonReachesTheHandler) {
  form.AddDroppedFiles({Source("a.mpg"), Source("b.mpg")});
  RunEventLoop();
  ASSERT_EQ(ShownRows(), 2);
  auto *list = Find<QTreeWidget>("AdvListView1");
  list->setCurrentItem(list->topLevelItem(0));  // the user selects the first row
  EXPECT_EQ(form.AdvListView1.Selected, 0);
  Find<QToolButton>("ToolButton12")->click();
  EXPECT_EQ(form.AdvListView1.RowCount(), 1);
  RunEventLoop();
  EXPECT_EQ(ShownRows(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), dir.file("b.mpg"));
  // The file's whole path heads its tooltip.
  EXPECT_EQ(list->topLevelItem(0)->toolTip(1).section('\n', 0, 0).toStdString(),
            dir.file("b.mpg"));
  EXPECT_EQ(list->topLevelItem(0)->data(5, kProgressRole).toInt(), -1);
}

TEST_F(MainWindowTest, APickedPresetRefillsTheQualityBoxes) {
  auto *presets = Find<QComboBox>("suiComboBox5");
  emit presets->activated(35);  // as the user's pick: the MP3 preset
  EXPECT_TRUE(form.Settings.AudioOnly);
  RunEventLoop();
  auto *rates = Find<QComboBox>("suiComboBox6");
  ASSERT_EQ(rates->count(), 1);
  EXPECT_EQ(rates->currentText(), "无");
  EXPECT_EQ(presets->currentIndex(), 35);
}

TEST_F(MainWindowTest, ChangesFromAnotherThreadReachTheWidgetsThroughTheEventLoop) {
  std::thread converter([this] {
    form.ConverterLog(0, llInfo, "Duration: 00:00:01.00");
    form.ShowHintOf("ToolButton3");
  });
  converter.join();
  // Nothing has touched the widgets on that thread.
  EXPECT_EQ(Find<QPlainTextEdit>("mmoLog")->toPlainText(), "");
  EXPECT_EQ(Find<QLabel>("StatusHint")->text(), "");
  RunEventLoop();
  EXPECT_EQ(Find<QPlainTextEdit>("mmoLog")->toPlainText(), "#0.2: Duration: 00:00:01.00");
  EXPECT_EQ(Find<QLabel>("StatusHint")->text(), "开始合并转换视频");
}

TEST_F(MainWindowTest, DroppedFilesAreAddedInTheirOrder) {
  const std::string a = Source("a.mpg"), b = Source("b.mpg");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b)),
                QUrl::fromLocalFile(QString::fromStdString(a))});
  auto *list = Find<QTreeWidget>("AdvListView1");
  // What the desktop sends while a file manager drags onto the list.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
  ASSERT_EQ(form.AdvListView1.RowCount(), 2);
  EXPECT_EQ(form.AdvListView1.Rows[0].Columns[kColSource], b);
  EXPECT_EQ(form.AdvListView1.Rows[1].Columns[kColSource], a);
  RunEventLoop();
  EXPECT_EQ(ShownRows(), 2);

  QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(list, &deleteKey);  // the last added row is selected
  EXPECT_EQ(form.AdvListView1.RowCount(), 1);
  EXPECT_EQ(form.AdvListView1.Rows[0].Columns[kColSource], b);
}

TEST_F(MainWindowTest, AMergeClickedInTheWindowRunsToItsEnd) {
  // The first source long enough to report while it is converted.
  const std::string a = dir.file("long-a.mpg");
  fs::copy_file(test::LongMergeSource(), a);
  form.AddDroppedFiles({a, Source("b.mpg")});
  RunEventLoop();
  ASSERT_TRUE(Find("ToolButton3")->isEnabled());
  // The first source's first progress report is held until the status bar
  // has shown it: the step, the time so far and the time left.
  std::mutex lock;
  std::condition_variable changed;
  bool reached = false, released = false;
  form.SourceConverter.SetProgressInterval(100);
  auto handler = form.SourceConverter.OnProgress;
  form.SourceConverter.OnProgress = [&, handler](int i, int f, int fps, int d, float q, float b,
                                                 std::int64_t s, int t) {
    handler(i, f, fps, d, q, b, s, t);
    std::unique_lock<std::mutex> guard(lock);
    if (reached) return;
    reached = true;
    changed.wait(guard, [&] { return released; });
  };
  const auto release = [&] {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  };
  Find<QToolButton>("ToolButton3")->click();
  // The converters' threads change the model; the widgets follow through
  // the event loop.
  const auto ended = [this] {
    auto lock = form.Lock();
    return form.LastMerge.Count > 0;
  };
  QElapsedTimer waited;
  waited.start();
  QString held;
  while (!ended() && waited.elapsed() < 100000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const QString state = Find<QLabel>("StatusText")->text();
    // Held until the bar shows the time left (or long enough to say it did not).
    if (held.isEmpty() && (state.contains("剩余约") || waited.elapsed() > 30000)) {
      held = state;
      release();
    }
  }
  release();
  EXPECT_TRUE(held.startsWith("第 1/4 步：正在转换第 1 个文件　已用时间 ")) << held.toStdString();
  ASSERT_TRUE(ended()) << form.mmoLog.Text();
  RunEventLoop();
  EXPECT_EQ(form.LastMerge.Outcome, TMergeOutcome::Done) << form.LastMerge.Message;
  EXPECT_EQ(Find<QLabel>("StatusText")->text().toStdString(), form.LastMerge.Message);
  auto *list = Find<QTreeWidget>("AdvListView1");
  ASSERT_EQ(ShownRows(), 2);
  for (int row = 0; row < 2; ++row) EXPECT_EQ(list->topLevelItem(row)->text(6), "完成");
  EXPECT_EQ(Find<QProgressBar>("suiProgressBar1")->value(), 100);
  EXPECT_TRUE(Find("ToolButton3")->isEnabled());
  EXPECT_FALSE(Find("ToolButton4")->isEnabled());
  // "打开文件夹查看转换的文件" is the window's choice after a merge.
  const auto opened = platform.Calls("ShellOpen");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Texts[0], dir.file("out"));
  EXPECT_TRUE(fs::exists(dir.file("out/ALL_long-a.avi")));
}

TEST_F(MainWindowTest, HoveringAToolButtonShowsItsHintBesideTheMergesState) {
  {
    auto lock = form.Lock();
    form.suiStatusBar2.SimpleText = "合并完成。";  // how the last merge ended
  }
  form.ClearHint();  // a change: the view refreshes
  RunEventLoop();
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(Find("ToolButton3"), &enter);
  RunEventLoop();
  EXPECT_EQ(Find<QLabel>("StatusHint")->text(), "开始合并转换视频");
  EXPECT_EQ(Find<QLabel>("StatusText")->text(), "合并完成。");
  EXPECT_EQ(Find("ToolButton3")->toolTip(), "开始合并转换视频");
  QApplication::sendEvent(Find("ToolButton3"), &leave);
  RunEventLoop();
  EXPECT_EQ(Find<QLabel>("StatusHint")->text(), "");
  EXPECT_EQ(Find<QLabel>("StatusText")->text(), "合并完成。");
}

TEST_F(MainWindowTest, EachRowsTooltipIsItsLineOfThePlanAndTheRoadIsUnderTheList) {
  form.AddDroppedFiles({Source("a.mpg")});
  RunEventLoop();
  auto *list = Find<QTreeWidget>("AdvListView1");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  const QString line = QString::fromStdString(form.AdvListView1.Rows[0].Hint);
  EXPECT_TRUE(line.contains(" → 缩放到 ")) << line.toStdString();
  QTreeWidgetItem *item = list->topLevelItem(0);
  EXPECT_EQ(item->toolTip(kColStatus), line);
  // The file's cell: its whole path above the line.
  EXPECT_EQ(item->toolTip(kColSource), QString::fromStdString(dir.file("a.mpg")) + "\n" + line);

  auto *road = Find<QLabel>("lblMergePlan");
  EXPECT_TRUE(road->text().startsWith("合并方式：")) << road->text().toStdString();
  EXPECT_TRUE(road->text().contains("预计输出大小：约 ")) << road->text().toStdString();
}

}  // namespace
}  // namespace velmora
