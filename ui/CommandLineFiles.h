#pragma once
// Files named on the window program's command line (as the file manager's
// "Open With" passes them) and their way into the main window's job list.
#include <QStringList>

namespace velmora {

class TProgramWindows;

// The arguments after the program's name, each made absolute against the
// current folder, so that another program (the one already running) finds
// them too.
QStringList CommandLineFiles(const QStringList &arguments);

// Adds `files` to the job list in their order, the way files dropped on the
// list are added, and brings the main window to the front. GUI thread only.
void AddFilesToMainWindow(TProgramWindows &windows, const QStringList &files);

}  // namespace velmora
