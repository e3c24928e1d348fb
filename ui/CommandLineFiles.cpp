/*
 * Turns the window program's arguments into absolute paths and passes them to Form1 as dropped
 * files.
 */
#include "ui/CommandLineFiles.h"

#include <QFileInfo>
#include <string>
#include <vector>

#include "ui/ProgramWindows.h"

namespace velmora {

QStringList CommandLineFiles(const QStringList &arguments) {
  QStringList files;
  for (qsizetype i = 1; i < arguments.size(); ++i)
    files << QFileInfo(arguments[i]).absoluteFilePath();
  return files;
}

void AddFilesToMainWindow(TProgramWindows &windows, const QStringList &files) {
  std::vector<std::string> paths;
  for (const QString &file : files) paths.push_back(file.toStdString());
  windows.Form1().AddDroppedFiles(paths);
  QWidget &window = windows.MainWindow();
  // A minimized window is restored first, as raise alone leaves it minimized.
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

}  // namespace velmora
