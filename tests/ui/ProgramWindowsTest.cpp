// The window program's windows on the offscreen platform, made as the
// program makes them: the stored skin and output folder at start, skins
// reaching the widgets of every window, the list's bars and the tool bar's
// pictures in the skin's colours, the About and information windows, errors
// routed to the error box, and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/IniFile.h"
#include "app/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "ui/CommandLineFiles.h"
#include "ui/ProgramWindows.h"
#include "ui/QtPlatform.h"
#include "ui/Skins.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the bytes match what the program loads; a file that
// cannot be opened gives an empty string.
std::string Read(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exact text of a shipped theme file, compared byte for byte with a window's style sheet to
// prove that the skin was applied unchanged.
QString ThemeFile(const char *name) {
  return QString::fromStdString(Read(fs::path(VELMORA_SKIN_FOLDER) / name));
}

// Weights the 0..1 channels by the sRGB luminance coefficients, without gamma: white gives 1.0,
// black 0.0, pure red 0.2126. The thresholds 0.7 and 0.3 below separate light ink from dark ink.
double Luminance(QColor colour) {
  return (0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF());
}

// Each test gets a fresh temporary folder, and windows are built only when the test calls Start,
// so a test can first change the settings or the skin folder.
class ProgramWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.file("program"));
    fs::create_directories(output);
    // The home, config and cache folders passed here all lie inside the test's temporary folder.
    files = LocateProgramFiles(dir.file("program"), true,
                               {dir.file("home"), dir.file("config"), dir.file("cache")});
    // Points theme lookups at the shipped .sui files; a test may replace this before Start to
    // simulate a missing theme.
    files.SkinFolder = VELMORA_SKIN_FOLDER;
    // Written before Start because the main window shows the stored output folder as soon as it is
    // made, as the start-up test checks.
    TIniFile(files.SettingsFile).WriteString("OutPath", "OutPath", output);
  }
  void StoreSkin(const std::string &value) {
    TIniFile(files.SettingsFile).WriteString("skin", "SetSkin", value);
  }
  // The "?" default tells an absent key apart from any value actually stored.
  std::string StoredSkin() const {
    return TIniFile(files.SettingsFile).ReadString("skin", "SetSkin", "?");
  }
  // Assigning the unique_ptr destroys any earlier windows first. Processing events lets queued
  // start-up work finish before the test inspects anything.
  TProgramWindows &Start() {
    windows = std::make_unique<TProgramWindows>(platform, registry, files);
    QApplication::processEvents();
    return *windows;
  }
  // Processing events after the trigger lets any queued effects of the menu entry land before the
  // test asserts.
  void Choose(const char *menuEntry) {
    windows->MainWindow().findChild<QAction *>(menuEntry)->trigger();
    QApplication::processEvents();
  }
  // Runs `inside` while the modal window `window` is open, then closes it.
  static void WhileOpen(QDialog &window, const std::function<void()> &open,
                        const std::function<void()> &inside) {
    // The timer must be queued before open(), because open() runs a modal loop and returns only
    // after the window closes. The timer fires inside that loop, runs the checks, then accept()
    // ends the loop. If open() never entered a loop, ran stays false and the test fails.
    bool ran = false;
    QTimer::singleShot(0, [&] {
      inside();
      ran = true;
      window.accept();
    });
    open();
    EXPECT_TRUE(ran);
  }
  // A short MPEG clip at `name` in the test's folder.
  std::string Clip(const std::string &name) {
    const std::string path = dir.file(name);
    // The generator makes a 64x48 test pattern at 25 fps for 0.4 s, with a sine tone, as MPEG-1
    // video and MP2 audio in an MPEG stream. These are the resolution, frame rate and single
    // channel that the information window test expects.
    fs::copy_file(test::SharedMedia("windows-clip.mpg",
                                    {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.4", "-f",
                                     "lavfi", "-i", "sine=d=0.4", "-c:v", "mpeg1video", "-c:a",
                                     "mp2", "-f", "mpeg"}),
                  path);
    return path;
  }
  std::string AddedVideo() {
    const std::string path = Clip("clip.mpg");
    // Added as a dropped file, the same way a user would add one.
    windows->Form1().AddDroppedFiles({path});
    QApplication::processEvents();
    return path;
  }

  // Members are built in declaration order, so dir must come first for output and registry to use
  // it. windows is last, so it is destroyed before the platform and registry it was given.
  test::TempDir dir;
  std::string output = dir.file("videos");
  TProgramFiles files;
  TScriptedPlatform platform;
  TRegistryStore registry{dir.file("registry.ini")};
  std::unique_ptr<TProgramWindows> windows;
};

TEST(BuiltInStylesTest, TheFiveBuiltInStylesAreCompiledIn) {
  for (const char *style : {"MacOS", "WinXP", "Protein", "DeepBlue", "BlueGlass"}) {
    const QString sheet = BuiltInStyleSheet(style);
    EXPECT_TRUE(sheet.contains("QProgressBar::chunk")) << style;
    EXPECT_TRUE(sheet.contains("QToolButton:disabled")) << style;
  }
  // Only the five style names are built in, matched with case: a theme file name or a lower-case
  // name gives an empty sheet.
  EXPECT_TRUE(BuiltInStyleSheet("royale.sui").isEmpty());
  EXPECT_TRUE(BuiltInStyleSheet("macos").isEmpty());
}

TEST(DesktopUrlTest, AddressesStayAsTheyAreAndEverythingElseIsALocalFile) {
  EXPECT_EQ(DesktopUrl("https://velmora.example.org/").toString(), "https://velmora.example.org/");
  EXPECT_EQ(DesktopUrl("mailto:support@velmora.example.org").scheme(), "mailto");
  EXPECT_EQ(DesktopUrl("/home/用户/视频 目录").toLocalFile(), "/home/用户/视频 目录");
  // A path that starts with a slash stays a local file even when it contains "http:".
  EXPECT_EQ(DesktopUrl("/tmp/http:/x").scheme(), "file");
}

TEST_F(ProgramWindowsTest, TheMainWindowStartsWithTheStoredSkinAndOutputFolder) {
  // Stored value skin17 selects royale.sui.
  StoreSkin("skin17");
  TMainWindowView &window = Start().MainWindow();
  EXPECT_EQ(window.styleSheet(), ThemeFile("royale.sui"));
  EXPECT_EQ(window.windowTitle(), "Velmora");
  EXPECT_EQ(window.findChild<QLineEdit *>("suiEdit1")->text().toStdString(), output);
  EXPECT_EQ(windows->Form1().OutputFolder, output);
  EXPECT_EQ(window.findChild<QAction *>("N3")->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

// The window program's command line: relative names against the current
// folder, in the given order, a missing file left out as the list leaves out
// a dropped one.
TEST_F(ProgramWindowsTest, FilesOnTheCommandLineLandInTheListInTheirOrder) {
  // One name has a space and one has CJK characters. The second clip comes first on the command
  // line, so the list order follows the command line, not the order the clips were made.
  const std::string second = Clip("b clip.mpg");
  const std::string first = Clip("视频 a.mpg");
  Start();
  const fs::path before = fs::current_path();
  // The current folder is switched only around CommandLineFiles, so "b clip.mpg" resolves inside
  // the test folder. It is restored at once so later tests are not affected. The first argument is
  // the program's own name and must not be added.
  fs::current_path(dir.path());
  const QStringList files = CommandLineFiles({"velmora", "b clip.mpg", QString::fromStdString(first),
                                              "missing.mpg"});
  fs::current_path(before);
  AddFilesToMainWindow(*windows, files);
  QApplication::processEvents();

  // Column 1 holds the full path.
  auto *list = windows->MainWindow().findChild<QTreeWidget *>("AdvListView1");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), second);
  EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), first);
  EXPECT_EQ(windows->Form1().AdvListView1.Rows.size(), 2u);
}

TEST_F(ProgramWindowsTest, AChosenSkinReachesTheMainWindowAtOnceAndTheOthersWhenShown) {
  Start();
  // With no stored skin, the style sheet is empty.
  EXPECT_EQ(windows->MainWindow().styleSheet(), "");  // nothing stored: the built look
  Choose("N6");
  EXPECT_EQ(windows->MainWindow().styleSheet(), ThemeFile("winter.sui"));
  EXPECT_EQ(StoredSkin(), "skin18");
  // The About window keeps its old look until Prepare runs, which is when it is about to be shown.
  EXPECT_EQ(windows->AboutWindow().styleSheet(), "");
  windows->AboutWindow().Prepare();
  EXPECT_EQ(windows->AboutWindow().styleSheet(), ThemeFile("winter.sui"));

  Choose("MacOS1");
  EXPECT_EQ(windows->MainWindow().styleSheet(), BuiltInStyleSheet("MacOS"));
  EXPECT_EQ(StoredSkin(), "skin1");
  windows->MediaInfoWindow().Prepare({});
  EXPECT_EQ(windows->MediaInfoWindow().styleSheet(), BuiltInStyleSheet("MacOS"));
}

TEST_F(ProgramWindowsTest, AThemeFileThatIsMissingLeavesTheLook) {
  // The skin folder holds only winter.sui, so the MSN entry's msn.sui is missing. The look stays
  // winter and the log's last line carries the system error text.
  files.SkinFolder = dir.file("skins");
  fs::create_directories(files.SkinFolder);
  fs::copy_file(fs::path(VELMORA_SKIN_FOLDER) / "winter.sui", dir.file("skins/winter.sui"));
  StoreSkin("skin18");
  Start();
  Choose("MSNStyle1");
  EXPECT_EQ(windows->MainWindow().styleSheet(), ThemeFile("winter.sui"));
  const std::vector<std::string> &log = windows->Form1().mmoLog.Lines;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            "无法读取皮肤文件 " + dir.file("skins/msn.sui") + ": No such file or directory");
}

TEST_F(ProgramWindowsTest, TheListsBarsAndTheToolBarsPicturesTakeTheSkinsColours) {
  const auto barColour = [this] {
    auto *list = windows->MainWindow().findChild<QTreeWidget *>("AdvListView1");
    const QRect cell = list->visualItemRect(list->topLevelItem(0));
    // Samples 12 px into the progress column at the vertical centre of row 0, on a grab of the
    // viewport.
    const int x = list->header()->sectionPosition(kColProgress) + 12;
    return list->viewport()->grab().toImage().pixelColor(x, cell.center().y());
  };
  const auto inkOf = [this](const char *button) {
    const QImage picture = windows->MainWindow().findChild<QToolButton *>(button)->icon()
                               .pixmap(24).toImage();
    // Keeps the last fully opaque pixel in scan order, meaning the line colour rather than the
    // transparent background.
    QColor ink;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y).alpha() == 255) ink = picture.pixelColor(x, y);
    return ink;
  };
  StoreSkin("skin15");  // black and red
  Start();
  // Shown at a real size so the list has geometry to grab and paint.
  windows->MainWindow().resize(900, 600);
  windows->MainWindow().show();
  AddedVideo();
  {
    // The row data is changed only while the lock is held. Progress 100 fills the bar past the
    // sample point, and Selected -1 leaves no row selected.
    auto lock = windows->Form1().Lock();
    windows->Form1().AdvListView1.Rows[0].Progress = 100;
    windows->Form1().AdvListView1.Selected = -1;
  }
  windows->MainWindow().Refresh();
  QApplication::processEvents();
  const QColor red = barColour();
  // Red well above green means the skin's red bar is used.
  EXPECT_GT(red.red(), 2 * red.green()) << red.name().toStdString();
  EXPECT_GT(Luminance(inkOf("ToolButton3")), 0.7);  // light lines on the black bar

  // Switching the skin recolours the bar and the icons without a restart.
  Choose("MacOS1");
  const QColor blue = barColour();
  EXPECT_GT(blue.blue(), blue.red() + 40) << blue.name().toStdString();
  EXPECT_LT(Luminance(inkOf("ToolButton3")), 0.3);  // dark lines on the light bar
}

TEST_F(ProgramWindowsTest, TheInformationWindowShowsTheSelectedFile) {
  Start();
  AddedVideo();
  TMediaInfoWindowView &info = windows->MediaInfoWindow();
  const auto label = [&info](const char *name) {
    return info.findChild<QLabel *>(name)->text().toStdString();
  };
  auto *list = windows->MainWindow().findChild<QTreeWidget *>("AdvListView1");
  WhileOpen(
      info, [&] { emit list->itemDoubleClicked(list->topLevelItem(0), 1); },
      [&] {
        EXPECT_TRUE(info.isVisible());
        EXPECT_EQ(info.windowTitle(), "视频信息提示");
        EXPECT_EQ(label("lblFileName"), "clip.mpg");
        EXPECT_EQ(label("lblResolution"), "64*48");
        EXPECT_EQ(label("lblChannels"), "单声道");
        EXPECT_EQ(info.findChild<QWidget *>("GroupBox2")->property("title").toString(),
                  "视频格式信息");
      });
  auto *button = windows->MainWindow().findChild<QPushButton *>("suiButton12");
  EXPECT_EQ(button->text(), "信息");
  // The window's button opens it too; 25.00 is the clip's frame rate.
  WhileOpen(info, [&] { button->click(); }, [&] { EXPECT_EQ(label("lblFrameRate"), "25.00"); });
}

TEST_F(ProgramWindowsTest, TheAboutWindowListsTheLibrariesInUse) {
  Start();
  TAboutWindowView &about = windows->AboutWindow();
  WhileOpen(
      about, [&] { windows->MainWindow().findChild<QAction *>("N4")->trigger(); },
      [&] {
        auto *libraries = about.findChild<QTreeWidget *>("lvLibraries");
        ASSERT_EQ(libraries->topLevelItemCount(), 7);
        EXPECT_EQ(libraries->topLevelItem(3)->text(0), "libavcodec");
        // libavcodec 59 belongs to the FFmpeg 5 series, matching the lblFFmpeg check.
        EXPECT_TRUE(libraries->topLevelItem(3)->text(1).startsWith("59."));
        EXPECT_TRUE(libraries->topLevelItem(3)->text(2).contains("GPL"));
        EXPECT_EQ(libraries->topLevelItem(6)->text(0), "Qt");
        EXPECT_TRUE(about.findChild<QLabel *>("lblFFmpeg")->text().startsWith("FFmpeg 5."));
        EXPECT_EQ(about.findChild<QLabel *>("lblVersion")->text(), "版本 3.00");
        EXPECT_EQ(about.findChild<QPushButton *>("btnOK")->text(), "确定");
      });
}

// An object whose event handler fails, as a faulty handler of a window would.
class TFailingObject : public QObject {
 public:
  bool event(QEvent *event) override {
    // Only User events throw; every other event takes Qt's normal path.
    if (event->type() == QEvent::User) throw std::runtime_error("abc");
    return QObject::event(event);
  }
};

TEST_F(ProgramWindowsTest, AnErrorThatEscapesAnEventHandlerGoesToTheErrorBox) {
  Start();
  TFailingObject failing;
  QEvent event(QEvent::User);
  // The exception is caught during sendEvent, which then reports the event as not handled.
  EXPECT_FALSE(QApplication::sendEvent(&failing, &event));
  // A second error thrown from a timer inside the event loop must reach the error box as well.
  QTimer::singleShot(0, [] { throw std::runtime_error("错误!"); });
  QApplication::processEvents();
  const std::vector<TPlatformCall> boxes = platform.Calls("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  // The program appends a full stop to "abc" but shows "错误!" as it is; both boxes are titled with
  // the program name.
  EXPECT_EQ(boxes[0].Texts, (std::vector<std::string>{"abc.", "Velmora"}));
  EXPECT_EQ(boxes[1].Texts, (std::vector<std::string>{"错误!", "Velmora"}));
  EXPECT_EQ(boxes[1].Icon, TMsgIcon::Error);
}

TEST_F(ProgramWindowsTest, ClosingTheMainWindowRemovesTheTemporaryFolder) {
  Start();
  // The temporary folder is filled with a file, so removal must take its contents as well.
  fs::create_directories(files.TempFolder);
  std::ofstream(files.TempFolder + "/part.tmp") << "x";
  windows->MainWindow().show();
  EXPECT_TRUE(windows->MainWindow().close());
  EXPECT_FALSE(fs::exists(files.TempFolder));
}

}  // namespace
}  // namespace velmora
