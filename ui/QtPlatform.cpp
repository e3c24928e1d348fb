/*
 * Carries the platform services of TPlatform out with Qt widgets, processes and TDesktopNotices.
 * Each message box, file dialog and desktop opening runs through OnGuiThread: it is called
 * directly on the GUI thread and, from any other thread, through TMainThread::Synchronize. The
 * choice tables translate the platform's enums into Qt's and back. ShellOpenWatched starts
 * xdg-open and reports a refusal later, through its callback, when the process ends.
 * InstallMainThreadHandOver makes TMainThread's pending calls run from Qt's event loop.
 */
#include "ui/QtPlatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include "libav/MainThread.h"
#include "ui/FileDialogs.h"

namespace velmora {

namespace {

QString Q(const std::string &text) { return QString::fromStdString(text); }

struct TButtonChoice {
  TMsgButtons Buttons;
  QMessageBox::StandardButtons Standard;
};
const TButtonChoice kButtonChoices[] = {
    {TMsgButtons::Ok, QMessageBox::Ok},
    {TMsgButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel},
    {TMsgButtons::YesNo, QMessageBox::Yes | QMessageBox::No},
    {TMsgButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
};

struct TIconChoice {
  TMsgIcon Icon;
  QMessageBox::Icon Standard;
};
const TIconChoice kIconChoices[] = {
    {TMsgIcon::None, QMessageBox::NoIcon},          {TMsgIcon::Information, QMessageBox::Information},
    {TMsgIcon::Warning, QMessageBox::Warning},      {TMsgIcon::Error, QMessageBox::Critical},
    {TMsgIcon::Question, QMessageBox::Question},
};

struct TAnswerChoice {
  QMessageBox::StandardButton Standard;
  TMsgAnswer Answer;
};
const TAnswerChoice kAnswerChoices[] = {
    {QMessageBox::Ok, TMsgAnswer::Ok},
    {QMessageBox::Yes, TMsgAnswer::Yes},
    {QMessageBox::No, TMsgAnswer::No},
};

template <typename Result>
Result OnGuiThread(const std::function<Result()> &call) {
  // On the GUI thread, the call runs at once; Synchronize from the GUI thread itself is never
  // needed.
  if (QThread::currentThread() == qApp->thread()) return call();
  Result result{};
  // The call writes its result through the reference capture, so Result must be
  // default-constructible.
  TMainThread::Synchronize([&] { result = call(); });
  return result;
}

TMsgAnswer ShowMessageBox(const std::string &text, const std::string &caption,
                          TMsgButtons buttons, TMsgIcon icon) {
  QMessageBox box(QApplication::activeWindow());
  box.setText(Q(text));
  box.setWindowTitle(Q(caption));
  for (const TButtonChoice &choice : kButtonChoices)
    if (choice.Buttons == buttons) box.setStandardButtons(choice.Standard);
  for (const TIconChoice &choice : kIconChoices)
    if (choice.Icon == icon) box.setIcon(choice.Standard);
  const int pressed = box.exec();
  // Cancel has no entry and falls through: for OkCancel or YesNoCancel it comes out as Cancel all
  // the same.
  for (const TAnswerChoice &choice : kAnswerChoices)
    if (pressed == choice.Standard) return choice.Answer;
  // Closed without a choice: the box's last button.
  return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok
         : buttons == TMsgButtons::YesNo ? TMsgAnswer::No
                                          : TMsgAnswer::Cancel;
}

}  // namespace

// A filter {"Video", {"*.mp4", "*.mkv"}} becomes "Video (*.mp4 *.mkv)".
QStringList NameFilters(const std::vector<TFileFilter> &filters) {
  QStringList names;
  for (const TFileFilter &filter : filters) {
    QStringList masks;
    for (const std::string &mask : filter.Masks) masks << Q(mask);
    names << Q(filter.Description) + " (" + masks.join(' ') + ")";
  }
  return names;
}

TMsgAnswer TQtPlatform::MessageBox(const std::string &text, const std::string &caption,
                                   TMsgButtons buttons, TMsgIcon icon) {
  return OnGuiThread<TMsgAnswer>([&] { return ShowMessageBox(text, caption, buttons, icon); });
}

std::vector<std::string> TQtPlatform::OpenFiles(const TOpenDialogRequest &dialogRequest) {
  return OnGuiThread<std::vector<std::string>>([&] {
    TChineseFileDialog dialog(QApplication::activeWindow(), "打开");
    dialog.setObjectName(Q(dialogRequest.Name));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(dialogRequest.MultiSelect ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
    // The descriptions already show their masks.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = NameFilters(dialogRequest.Filters);
    dialog.setNameFilters(filters);
    // An index outside the list leaves the dialog's first filter selected.
    if (dialogRequest.FilterIndex >= 0 && dialogRequest.FilterIndex < filters.size())
      dialog.selectNameFilter(filters[dialogRequest.FilterIndex]);
    std::vector<std::string> paths;
    // A cancelled dialog gives an empty list.
    if (dialog.exec() != QDialog::Accepted) return paths;
    for (const QString &file : dialog.selectedFiles()) paths.push_back(file.toStdString());
    return paths;
  });
}

std::optional<std::string> TQtPlatform::ChooseFolder(const std::string &title) {
  return OnGuiThread<std::optional<std::string>>([&]() -> std::optional<std::string> {
    TChineseFileDialog dialog(QApplication::activeWindow(), Q(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  });
}

// Same as a watched open with no callback, so nothing is reported after the start.
bool TQtPlatform::ShellOpen(const std::string &target) { return ShellOpenWatched(target, nullptr); }

std::optional<TOpenRefusal> RefusalOfDesktopOpen(int exitCode) {
  switch (exitCode) {
    case 0:
      return std::nullopt;
    // For example, xdg-open ending with 3 gives NoProgram, and 4 falls to the default case and
    // gives Failed.
    case 2:  // the file does not exist
      return TOpenRefusal::Missing;
    case 3:  // no program found that could open it
      return TOpenRefusal::NoProgram;
    default:  // the program it started failed
      return TOpenRefusal::Failed;
  }
}

// The returned value tells only whether the opening started; whether the desktop opened the target
// arrives later through refused.
bool TQtPlatform::ShellOpenWatched(const std::string &target, TOpenRefused refused) {
  return OnGuiThread<bool>([&] {
    const QUrl url = DesktopUrl(target);
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // Without xdg-open, Qt opens the URL and refused is never called.
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    // xdg-open runs in the background of a shell that waits for it and
    // ends with its status: a program it runs in the foreground (a browser
    // of a plain desktop) outlives this program, whose end kills only the
    // shell. Nothing of it is read, so nothing it writes waits for a reader.
    auto *opening = new QProcess(openings_.get());
    opening->setProgram("/bin/sh");
    // The shell receives the opener as $0 and the target as $1, with a local file passed as a
    // plain path, not a file URL.
    opening->setArguments({"-c", "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 & wait $!", opener,
                           url.isLocalFile() ? url.toLocalFile() : url.toString()});
    opening->setStandardOutputFile(QProcess::nullDevice());
    opening->setStandardErrorFile(QProcess::nullDevice());
    // The connection's context is the process itself, so the handler goes with it. refused is
    // copied into the handler, which outlives this call.
    QObject::connect(opening, &QProcess::finished, opening,
                     [opening, refused](int exitCode, QProcess::ExitStatus status) {
                       opening->deleteLater();
                       // A crashed xdg-open and a missing callback report nothing.
                       if (status != QProcess::NormalExit || !refused) return;
                       if (const std::optional<TOpenRefusal> refusal = RefusalOfDesktopOpen(exitCode))
                         refused(*refusal);
                     });
    opening->start();
    // A process that did not start is deleted later and reported as false.
    if (opening->waitForStarted()) return true;
    opening->deleteLater();
    return false;
  });
}

QUrl DesktopUrl(const std::string &target) {
  // Web and mail addresses as they are; anything else names a local file.
  for (const char *scheme : {"http://", "https://", "mailto:"})
    if (target.rfind(scheme, 0) == 0) return QUrl(Q(target), QUrl::StrictMode);
  return QUrl::fromLocalFile(Q(target));
}

bool TQtPlatform::Shutdown() {
  // Power off at once; programs that would delay it are not asked.
  return QProcess::execute("systemctl", {"poweroff", "--ignore-inhibitors"}) == 0;
}

// notices_ is made together with the platform, so the reference is always there.
TDesktopNotices &TQtPlatform::Notices() const { return *notices_; }

bool TQtPlatform::WindowIsActive() const { return Notices().ApplicationActive(); }

void TQtPlatform::Notify(const std::string &title, const std::string &text) {
  Notices().Notify(QString::fromStdString(title), QString::fromStdString(text));
}

void TQtPlatform::ShowTaskProgress(int percent) { Notices().ShowProgress(percent); }

void InstallMainThreadHandOver() {
  TMainThread::Init();
  // Each wake-up posts a queued call to the application object, so the pending calls run on the
  // GUI thread from its event loop.
  TMainThread::SetWakeUpHook([] {
    QMetaObject::invokeMethod(
        qApp, [] { TMainThread::ProcessPendingCalls(); }, Qt::QueuedConnection);
  });
}

}  // namespace velmora
