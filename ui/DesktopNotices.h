#pragma once
// Telling the desktop how the program's work goes, over the session bus:
// notices through the freedesktop notification service, and progress on the
// task bar entry through the launcher-entry signal that docks and task bars
// listen to. Where no bus or no such service runs nothing happens. Every
// call is carried to the GUI thread and returns at once.
#include <QObject>
#include <QString>
#include <atomic>

namespace velmora {

class TDesktopNotices : public QObject {
 public:
  // Made on the GUI thread with the application object made.
  TDesktopNotices();

  // Whether one of the program's windows is the active one.
  bool ApplicationActive() const { return active_; }
  void Notify(const QString &title, const QString &text);
  // 0 to 100; negative: no progress shown.
  void ShowProgress(int percent);

 private:
  std::atomic<bool> active_{true};
};

}  // namespace velmora
