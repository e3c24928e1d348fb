// The window program: the application titled "Velmora" with its windows,
// the stored skin and the stored output folder. The settings file and the
// temporary folder live beside the program, or in the user's folders when
// the program's folder cannot be written.
//   velmora [FILE...]
// The files go into the job list in the given order. One program runs per
// user: a start while another runs hands its files to that one and ends; a
// start while a program holds the user's socket without answering (it lost
// its window) takes its place and says so in the status bar.
#include <cstdio>

#include "app/ProgramFiles.h"
#include "app/RegistryStore.h"
#include "libav/ProgramFolder.h"
#include "ui/CjkFont.h"
#include "ui/CommandLineFiles.h"
#include "ui/ProgramIcon.h"
#include "ui/ProgramWindows.h"
#include "ui/QtApplication.h"
#include "ui/QtPlatform.h"
#include "ui/SingleInstance.h"

int main(int argc, char *argv[]) {
  velmora::TQtApplication application(argc, argv);
  const QStringList files = velmora::CommandLineFiles(QApplication::arguments());
  velmora::TSingleInstance instance(velmora::InstanceServerName());
  const velmora::TInstanceRole role = velmora::ClaimInstance(instance, files);
  switch (role) {
    case velmora::TInstanceRole::HandedOver:
      return 0;
    case velmora::TInstanceRole::TookOver:
      std::fprintf(stderr,
                   "velmora: the program that held %s gave no answer; this one took its place\n",
                   qPrintable(velmora::InstanceServerName()));
      break;
    case velmora::TInstanceRole::Alone:
      std::fprintf(stderr, "velmora: cannot listen on %s; later starts open windows of their own\n",
                   qPrintable(velmora::InstanceServerName()));
      break;
    case velmora::TInstanceRole::Listening:
      break;
  }

  velmora::InstallMainThreadHandOver();
  velmora::UseCjkFont(application);
  application.setWindowIcon(velmora::ProgramIcon());

  velmora::TQtPlatform platform;
  velmora::TRegistryStore registry(velmora::kMachineRegistryFile);
  velmora::TProgramWindows windows(platform, registry,
                                   velmora::LocateProgramFiles(velmora::ProgramFolder()));
  windows.MainWindow().show();
  if (role == velmora::TInstanceRole::TookOver)
    windows.Form1().ShowStatus("另一个 Velmora 程序没有响应（它已没有窗口），本窗口已接替它。");
  // After the window is shown (and the start-up lock, when on, passed):
  // first this start's files, then those of later starts as they come.
  if (!files.isEmpty()) velmora::AddFilesToMainWindow(windows, files);
  instance.SetReceiver(
      [&windows](const QStringList &handed) { velmora::AddFilesToMainWindow(windows, handed); });
  return application.exec();
}
