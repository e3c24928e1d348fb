// Renders the pictures of the README, offscreen (QT_QPA_PLATFORM=offscreen)
// with the CJK font, through the program's own start-up (settings file,
// stored skin, windows):
//   velmora-screenshot main OUTPUT.png [SKIN]   the main window during a merge:
//                                               three sources, the second at 40 %
//   velmora-screenshot info OUTPUT.png [SKIN]   the media information window for
//                                               a 10-second H.264/AAC MP4 file as
//                                               phones write them: a landscape
//                                               picture shown turned 90°
//   velmora-screenshot refused OUTPUT.png [SKIN] the main window after a merge
//                                               that refused a removed source
//   velmora-screenshot about OUTPUT.png [SKIN]  the About window
// SKIN is a stored skin value ("skin1" … "skin18"); without it the window
// keeps the look it was built with.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/IniFile.h"
#include "app/MergeStatusText.h"
#include "app/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "ui/CjkFont.h"
#include "ui/FileDialogs.h"
#include "ui/ProgramWindows.h"
#include "ui/QtApplication.h"
#include "ui/QtPlatform.h"

namespace fs = std::filesystem;

namespace {

bool Generate(const fs::path &file, const std::vector<std::string> &recipe) {
  std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
  command.insert(command.end(), recipe.begin(), recipe.end());
  command.push_back(file.string());
  if (velmora::test::RunProgram(command) == 0) return true;
  std::fprintf(stderr, "ffmpeg could not make %s\n", file.string().c_str());
  return false;
}

// A program folder of its own with the skins of the source tree and a
// settings file that holds the output folder and the skin.
velmora::TProgramFiles DemoProgram(const fs::path &demo, const std::string &skin) {
  velmora::TProgramFiles files =
      velmora::LocateProgramFiles(demo.string(), true, {demo.string(), demo.string(), demo.string()});
  files.SkinFolder = VELMORA_SKIN_FOLDER;
  const fs::path output = demo / "Video_Directory";
  fs::create_directories(output);
  velmora::TIniFile settings(files.SettingsFile);
  settings.WriteString("OutPath", "OutPath", output.string());
  if (!skin.empty()) settings.WriteString("skin", "SetSkin", skin);
  return files;
}

void Settle(QApplication &application) {
  for (int i = 0; i < 5; ++i) application.processEvents();
}

bool Save(QWidget &window, const std::string &path) {
  return window.grab().save(QString::fromStdString(path));
}

// Three 2-second demo sources of these names under demo/视频 (empty when
// one cannot be made).
std::vector<std::string> DemoSources(const fs::path &demo,
                                     std::initializer_list<const char *> names) {
  const fs::path sources = demo / "视频";
  fs::create_directories(sources);
  std::vector<std::string> files;
  for (const char *name : names) {
    files.push_back((sources / name).string());
    if (!Generate(files.back(), {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2", "-f",
                                 "lavfi", "-i", "sine=d=2", "-c:v", "mpeg1video", "-c:a", "mp2",
                                 "-f", "mpeg"}))
      return {};
  }
  return files;
}

bool MainWindowPicture(QApplication &application, velmora::TProgramWindows &windows,
                       const fs::path &demo, const std::string &path) {
  const std::vector<std::string> files =
      DemoSources(demo, {"旅行记录_第一段.mpg", "旅行记录_第二段.mpg", "家庭聚会.mpg"});
  if (files.empty()) return false;
  velmora::TForm1 &form = windows.Form1();
  // Away from the pointer, which rests at the screen's corner: no control
  // shows as hovered.
  windows.MainWindow().move(40, 40);
  windows.MainWindow().show();
  form.AddDroppedFiles(files);
  if (form.AdvListView1.RowCount() != 3) {
    for (const std::string &line : form.mmoLog.Lines) std::fprintf(stderr, "%s\n", line.c_str());
    return false;
  }
  {
    // What the merge shows while it converts the second source.
    auto lock = form.Lock();
    velmora::TListRow &converting = form.AdvListView1.Rows[1];
    converting.Progress = 40;
    converting.Columns[velmora::kColCurrentTime] = "0   (秒)";
    converting.Columns[velmora::kColStatus] = "转换中...";
    form.AdvListView1.Rows[0].Progress = 100;
    form.AdvListView1.Rows[0].Columns[velmora::kColCurrentTime] = "2   (秒)";
    form.AdvListView1.Rows[0].Columns[velmora::kColStatus] = "完成";
    form.AdvListView1.Rows[2].Progress = 0;
    // The merge's progress record as the job tells it.
    velmora::TMergeProgressRecord &progress = form.MergeProgress;
    progress.Step = 2;
    progress.Steps = 5;
    progress.Kind = velmora::TMergeStepKind::ConvertSource;
    progress.Source = 1;
    progress.StepDone = 0.4;
    progress.Done = 0.3;
    progress.ElapsedSeconds = 3;
    progress.LeftSeconds = 9;
    form.suiProgressBar1.Position = 30;
    form.suiStatusBar2.SimpleText = velmora::MergeStatusText(progress);
    // What a merge makes unavailable.
    for (velmora::TButtonState *command :
         {&form.ToolButton1, &form.ToolButton12, &form.ToolButton2, &form.ToolButton3, &form.suiButton3})
      command->Enabled = false;
    for (velmora::TButtonState *working : {&form.Button10, &form.Button11, &form.btnClear, &form.btnRemove})
      working->Visible = false;
    for (velmora::TButtonState *inert :
         {&form.Button10Inert, &form.Button11Inert, &form.btnClearInert, &form.btnRemoveInert})
      inert->Visible = true;
  }
  form.Button32Click();
  form.SelectRow(1);
  Settle(application);
  windows.MainWindow().Refresh();
  Settle(application);
  return Save(windows.MainWindow(), path);
}

// The main window after a merge that could not start: the second of three
// sources was removed after it was listed, and its row says so; a type
// passed over on the way to AVI left its codec, and "恢复默认" offers the
// type's own settings back.
bool RefusedPicture(QApplication &application, velmora::TProgramWindows &windows,
                    const fs::path &demo, const std::string &path) {
  const std::vector<std::string> files = DemoSources(demo, {"片段一.mpg", "片段二.mpg", "片段三.mpg"});
  if (files.empty()) return false;
  velmora::TForm1 &form = windows.Form1();
  windows.MainWindow().move(40, 40);
  windows.MainWindow().show();
  form.AddDroppedFiles(files);
  if (form.AdvListView1.RowCount() != 3) return false;
  for (int preset : {34, 0}) {
    form.SelectItem(form.suiComboBox5, preset);
    form.suiComboBox5Change();
  }
  fs::remove(files[1]);
  form.btnStartClick();
  // The merge ends on its own thread: until then its events are served.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 30000) {
    {
      auto lock = form.Lock();
      if (form.LastMerge.Count > 0) break;
    }
    application.processEvents(QEventLoop::AllEvents, 50);
  }
  form.SelectRow(0);
  Settle(application);
  windows.MainWindow().Refresh();
  Settle(application);
  return Save(windows.MainWindow(), path);
}

// A modal window, pictured and closed from inside its own loop.
bool ModalPicture(QApplication &application, QDialog &window, const std::string &path,
                  const std::function<void()> &show) {
  bool saved = false;
  QTimer::singleShot(0, [&] {
    Settle(application);
    saved = Save(window, path);
    window.accept();
  });
  show();
  return saved;
}

bool AboutPicture(QApplication &application, velmora::TProgramWindows &windows,
                  const std::string &path) {
  return ModalPicture(application, windows.AboutWindow(), path,
                      [&] { windows.Form1().N4Click(); });
}

bool MediaInfoPicture(QApplication &application, velmora::TProgramWindows &windows,
                      const fs::path &demo, const std::string &path) {
  const fs::path video = demo / "海边的日落.mp4";
  if (!Generate(video, {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30000/1001:d=10", "-f",
                        "lavfi", "-i", "sine=f=440:d=10:sample_rate=48000", "-ac", "2", "-c:v",
                        "libx264", "-preset", "veryfast", "-b:v", "2500k", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart"}))
    return false;
  velmora::test::WriteDisplayMatrix(video, 90, false);
  velmora::TForm1 &form = windows.Form1();
  form.AddDroppedFiles({video.string()});
  return ModalPicture(application, windows.MediaInfoWindow(), path,
                      [&] { form.suiButton12Click(); });
}

}  // namespace

// The open-file dialog over the main window, in the window's look and in
// Chinese, in a folder of sources.
bool FileDialogPicture(QApplication &application, velmora::TProgramWindows &windows,
                       const fs::path &demo, const std::string &path) {
  const fs::path sources = demo / "视频";
  fs::create_directories(sources / "旅行");
  for (const char *name : {"旅行记录_第一段.mpg", "旅行记录_第二段.mpg", "家庭聚会.mp4"})
    std::ofstream(sources / name) << "x";
  windows.MainWindow().move(40, 40);
  windows.MainWindow().show();
  velmora::TChineseFileDialog dialog(&windows.MainWindow(), "打开",
                                     QString::fromStdString(sources.string()),
                                     "所有支持的文件类型 (*.mpg *.mp4);;所有的文件 (*.*)");
  dialog.resize(640, 420);
  dialog.show();
  Settle(application);
  const bool saved = Save(dialog, path);
  dialog.close();
  return saved;
}

int main(int argc, char *argv[]) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc < 3 || argc > 4 ||
      (what != "main" && what != "refused" && what != "info" && what != "about" &&
       what != "filedialog")) {
    std::fprintf(stderr, "usage: %s main|refused|info|about|filedialog OUTPUT.png [SKIN]\n",
                 argv[0]);
    return 2;
  }
  const std::string output = fs::absolute(argv[2]).string();
  const std::string skin = argc == 4 ? argv[3] : "";
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  velmora::TQtApplication application(argc, argv);
  velmora::InstallMainThreadHandOver();
  velmora::UseCjkFont(application);

  const fs::path demo = fs::temp_directory_path() / "velmora-demo";
  fs::remove_all(demo);
  fs::create_directories(demo);
  bool saved = false;
  {
    velmora::TScriptedPlatform platform;
    velmora::TRegistryStore registry((demo / "registry.ini").string());
    velmora::TProgramWindows windows(platform, registry, DemoProgram(demo, skin));
    if (what == "main") saved = MainWindowPicture(application, windows, demo, output);
    if (what == "refused") saved = RefusedPicture(application, windows, demo, output);
    if (what == "info") saved = MediaInfoPicture(application, windows, demo, output);
    if (what == "about") saved = AboutPicture(application, windows, output);
    if (what == "filedialog") saved = FileDialogPicture(application, windows, demo, output);
  }
  fs::remove_all(demo);
  if (!saved) std::fprintf(stderr, "could not write %s\n", output.c_str());
  return saved ? 0 : 1;
}
