#pragma once
// The platform services of the windows on Qt: message boxes and file
// dialogs (shown on the GUI thread, also when asked for from another
// thread), the desktop's default program, shutdown through systemd, and
// notices and task bar progress through the desktop's session bus.
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "app/Platform.h"
#include "ui/DesktopNotices.h"

namespace velmora {

class TQtPlatform : public TPlatform {
 public:
  TMsgAnswer MessageBox(const std::string &text, const std::string &caption, TMsgButtons buttons,
                        TMsgIcon icon) override;
  std::vector<std::string> OpenFiles(const TOpenDialogRequest &dialog) override;
  std::optional<std::string> ChooseFolder(const std::string &title) override;
  bool ShellOpen(const std::string &target) override;
  // Through xdg-open, whose end tells whether the desktop opened the target
  // (without it, through Qt, which knows only the start).
  bool ShellOpenWatched(const std::string &target, TOpenRefused refused) override;
  bool Shutdown() override;
  bool WindowIsActive() const override;
  void Notify(const std::string &title, const std::string &text) override;
  void ShowTaskProgress(int percent) override;

 private:
  // Made with the platform, on the GUI thread (the application object made).
  TDesktopNotices &Notices() const;
  mutable std::unique_ptr<TDesktopNotices> notices_ = std::make_unique<TDesktopNotices>();
  // The parent of the openings still watched.
  std::unique_ptr<QObject> openings_ = std::make_unique<QObject>();
};

// What an exit status of xdg-open says about the target; nothing for 0.
std::optional<TOpenRefusal> RefusalOfDesktopOpen(int exitCode);

// Makes the calling thread (the GUI thread, with the application object
// made) the core's main thread, and lets the core's hand-over run its calls
// from the Qt event loop.
void InstallMainThreadHandOver();

// What the desktop is asked to open for a ShellOpen target: a web or mail
// address as it is, otherwise the local file or folder.
QUrl DesktopUrl(const std::string &target);

// The name filters of a file dialog for a list of types: the description
// followed by its masks in parentheses.
QStringList NameFilters(const std::vector<TFileFilter> &filters);

}  // namespace velmora
