// The main window's view of what a merge will write and of the choices
// around it: the summary line and its link, frame size and aspect, the
// list's columns and sizes, the question before a clear, sorting from the
// context menu, a typed output folder, and Qt's own texts in Chinese.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "app/MainForm.h"
#include "app/ScriptedPlatform.h"
#include "MainWindowFixture.h"
#include "support/TestSupport.h"
#include "ui/JobListWidget.h"
#include "ui/MainWindow.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class MainWindowChoicesTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    form.DefaultCodecs = nullptr;
  }
  template <typename Widget = QWidget>
  Widget *Find(const char *name) {
    Widget *widget = window.findChild<Widget *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Pick(const char *box, const QString &text) {
    auto *combo = Find<QComboBox>(box);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    emit combo->activated(index);
    RunEventLoop();
  }
  // The output type box's entry `preset`, as the user picks it.
  void PickPreset(int preset) {
    emit Find<QComboBox>("suiComboBox5")->activated(preset);
    RunEventLoop();
  }
  // MJPEG passed over on the way to AVI: its codec stays in force.
  void PassOverMjpeg() {
    PickPreset(34);
    PickPreset(0);
  }
  QString Summary() { return Find<QLabel>("lblOutputSummary")->text(); }
};

TEST_F(MainWindowChoicesTest, TheSummaryLineFollowsEveryBoxAndTheLinkRestoresTheType) {
  PickPreset(5);
  EXPECT_TRUE(Summary().startsWith("将输出：MP4（H.264 ")) << Summary().toStdString();
  auto *link = Find<QLabel>("lnkRestoreDefaults");
  EXPECT_TRUE(link->isHidden());
  Pick("suiComboBox10", "1280*720");
  EXPECT_TRUE(Summary().contains("1280×720 16:9")) << Summary().toStdString();
  Pick("suiComboBox7", "音频质量超好");
  EXPECT_TRUE(Summary().contains("48kHz 立体声 192kbps")) << Summary().toStdString();

  PassOverMjpeg();
  EXPECT_TRUE(Summary().startsWith("将输出：AVI（MJPEG")) << Summary().toStdString();
  EXPECT_FALSE(link->isHidden());
  emit link->linkActivated("#");
  RunEventLoop();
  EXPECT_TRUE(Summary().startsWith("将输出：AVI（DivX 5")) << Summary().toStdString();
  EXPECT_TRUE(link->isHidden());
}

// The link reads as a link in the skin's own link colour (also in a dark
// skin, where the toolkit's blue would not), and while a merge locks the
// settings it is plain text that nobody takes for a link.
TEST_F(MainWindowChoicesTest, TheLinkTakesTheSkinsColourAndIsPlainTextWhileLocked) {
  form.SkinMenuClick("DeepBlue1");
  window.show();
  PassOverMjpeg();
  auto *link = Find<QLabel>("lnkRestoreDefaults");
  ASSERT_TRUE(link->isVisible());
  const QColor colour = link->palette().color(QPalette::WindowText);
  EXPECT_TRUE(link->text().contains("<a href")) << link->text().toStdString();
  EXPECT_TRUE(link->text().contains(colour.name())) << link->text().toStdString();
  const auto luminance = [](const QColor &c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const QColor behind = window.centralWidget()->palette().color(QPalette::Window);
  const double lighter = std::max(luminance(colour), luminance(behind));
  const double darker = std::min(luminance(colour), luminance(behind));
  EXPECT_GE((lighter + 0.05) / (darker + 0.05), 4.5) << colour.name().toStdString();

  form.Button32Click();  // locked, as during a merge
  RunEventLoop();
  EXPECT_FALSE(link->isEnabled());
  EXPECT_FALSE(link->text().contains("<a")) << link->text().toStdString();
  EXPECT_EQ(link->text(), "恢复默认");
  form.Button33Click();
  RunEventLoop();
  EXPECT_TRUE(link->text().contains("<a href"));
}

// A source the merge refused shows why in its hint, and its state's cell
// is marked; the other rows are not.
TEST_F(MainWindowChoicesTest, AFailedRowShowsWhyInItsHintAndIsMarked) {
  form.AddDroppedFiles({Source("a.mpg"), Source("b.mpg")});
  {
    auto lock = form.Lock();
    form.AdvListView1.Rows[1].Problem = "文件不存在";
    form.AdvListView1.Rows[1].Columns[kColStatus] = kStatusFailed;
  }
  form.OutputSettingsChanged();
  RunEventLoop();
  auto *list = Find<QTreeWidget>("AdvListView1");
  const QTreeWidgetItem *failed = list->topLevelItem(1);
  EXPECT_EQ(failed->text(kColStatus), "失败");
  EXPECT_TRUE(failed->toolTip(kColStatus).startsWith("文件不存在\n")) << failed->toolTip(kColStatus).toStdString();
  EXPECT_TRUE(failed->toolTip(kColSource).contains("\n文件不存在\n"));
  EXPECT_FALSE(failed->icon(kColStatus).isNull());
  EXPECT_TRUE(list->topLevelItem(0)->icon(kColStatus).isNull());
  EXPECT_FALSE(list->topLevelItem(0)->toolTip(kColStatus).contains("文件不存在"));
}

TEST_F(MainWindowChoicesTest, ASixteenByNineSizeSelectsTheWideAspect) {
  PickPreset(0);
  Pick("suiComboBox10", "1280*720");
  EXPECT_EQ(Find<QComboBox>("suiComboBox9")->currentText(), "宽屏视频16:9模式");
  Pick("suiComboBox10", "640*480");
  EXPECT_EQ(Find<QComboBox>("suiComboBox9")->currentText(), "普通视频4:3模式");
}

TEST_F(MainWindowChoicesTest, ColumnsStayInViewAndTheWindowKeepsItsSize) {
  window.resize(820, 620);
  window.show();
  RunEventLoop();
  form.AddDroppedFiles({Source("a.mpg"), Source("b.mpg")});
  RunEventLoop();
  EXPECT_EQ(window.size(), QSize(820, 620));

  auto *list = Find<QTreeWidget>("AdvListView1");
  const auto stateColumnInView = [list] {
    const int right = list->header()->sectionViewportPosition(kColStatus) +
                      list->header()->sectionSize(kColStatus);
    return right <= list->viewport()->width();
  };
  // Maximised and restored, then as narrow as the window goes.
  for (const QSize size : {QSize(1600, 1000), QSize(820, 620), window.minimumSizeHint()}) {
    window.resize(size);
    RunEventLoop();
    EXPECT_TRUE(stateColumnInView()) << size.width();
  }
  // Nothing is cut at the smallest size: every box shows its longest entry.
  for (QComboBox *box : window.findChildren<QComboBox *>()) {
    if (!box->isVisibleTo(&window)) continue;
    int longest = 0;
    for (int i = 0; i < box->count(); ++i)
      longest = std::max(longest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    EXPECT_GT(box->width(), longest) << box->objectName().toStdString();
  }
  for (QWidget *widget : window.findChildren<QWidget *>()) {
    if (!widget->isVisibleTo(&window) || qobject_cast<QComboBox *>(widget) ||
        !(qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget)))
      continue;
    EXPECT_GE(widget->width(), widget->minimumSizeHint().width())
        << widget->objectName().toStdString();
  }
}

TEST_F(MainWindowChoicesTest, ClearingAsksWhileEarlierChoicesDecideAndSortingReordersRows) {
  form.AddDroppedFiles({Source("clip10.mpg"), Source("clip2.mpg"), Source("clip1.mpg")});
  RunEventLoop();
  auto *list = Find<QTreeWidget>("AdvListView1");
  QAction *byName = nullptr;
  for (QAction *action : list->actions())
    if (action->objectName() == "mnuSortByName") byName = action;
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->text(), "按文件名排序");
  byName->trigger();
  RunEventLoop();
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(list->topLevelItem(row)->text(kColSource).toStdString(),
              dir.file("clip" + std::string(row == 0 ? "1" : row == 1 ? "2" : "10") + ".mpg"));
  // A row dragged to a new place moves as "下移" moves it.
  emit static_cast<TJobListWidget *>(list)->RowMoved(0, 2);
  RunEventLoop();
  EXPECT_EQ(list->topLevelItem(2)->text(kColSource).toStdString(), dir.file("clip1.mpg"));

  PassOverMjpeg();
  platform.QueueAnswer(TMsgAnswer::No);
  Find<QToolButton>("ToolButton2")->click();
  ASSERT_EQ(platform.Calls("MessageBox").size(), 1u);
  EXPECT_EQ(platform.Calls("MessageBox")[0].Texts[0], "清空列表并恢复默认编码设置？");
  RunEventLoop();
  EXPECT_EQ(list->topLevelItemCount(), 3);
  platform.QueueAnswer(TMsgAnswer::Yes);
  Find<QPushButton>("btnClear")->click();
  RunEventLoop();
  EXPECT_EQ(list->topLevelItemCount(), 0);
}

TEST_F(MainWindowChoicesTest, ATypedFolderIsTakenOnEnterAndTypingSurvivesRefreshes) {
  auto *edit = Find<QLineEdit>("suiEdit1");
  EXPECT_FALSE(edit->isReadOnly());
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  RunEventLoop();
  ASSERT_TRUE(edit->hasFocus());
  const std::string typed = dir.file("typed");
  fs::create_directories(typed);
  edit->setText(QString::fromStdString(typed));
  form.ClearHint();  // the model changes meanwhile: the typed text stays
  RunEventLoop();
  EXPECT_EQ(edit->text().toStdString(), typed);
  QTest::keyClick(edit, Qt::Key_Return);
  RunEventLoop();
  EXPECT_EQ(form.OutputFolder, typed);

  const std::string missing = dir.file("missing");
  platform.QueueAnswer(TMsgAnswer::No);
  edit->setText(QString::fromStdString(missing));
  QTest::keyClick(edit, Qt::Key_Return);
  RunEventLoop();
  EXPECT_EQ(form.OutputFolder, typed);
  edit->clearFocus();
  RunEventLoop();
  EXPECT_EQ(edit->text().toStdString(), typed);
}

TEST_F(MainWindowChoicesTest, QtsOwnTextsAreChinese) {
  // The file dialog's and the standard buttons' texts, as Qt translates them.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "确定");
}

TEST_F(MainWindowChoicesTest, AMenuButtonLosesItsHighlightWhenItsMenuCloses) {
  window.show();
  RunEventLoop();
  auto *skins = Find<QToolButton>("ToolButton7");
  // The mouse went onto the menu and away; the button never saw it leave.
  skins->setAttribute(Qt::WA_UnderMouse, true);
  form.ShowHintOf("ToolButton7");
  QCursor::setPos(skins->mapToGlobal(QPoint(-50, skins->height() + 200)));
  emit skins->menu()->aboutToHide();
  RunEventLoop();
  EXPECT_FALSE(skins->underMouse());
  EXPECT_EQ(Find<QLabel>("StatusHint")->text(), "");
}

}  // namespace
}  // namespace velmora
