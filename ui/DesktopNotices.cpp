/*
 * Sends notices and task bar progress over the session bus. Each public call queues a lambda onto
 * this object's thread and returns at once. active_ follows the application state signal so other
 * threads can read it.
 */
#include "ui/DesktopNotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace velmora {

namespace {

constexpr const char *kNoticeService = "org.freedesktop.Notifications";
constexpr const char *kNoticePath = "/org/freedesktop/Notifications";
constexpr const char *kLauncherInterface = "com.canonical.Unity.LauncherEntry";
constexpr const char *kLauncherPath = "/org/example/velmora/launcher";
// The desktop entry the task bar knows the program by.
constexpr const char *kDesktopEntry = "application://velmora.desktop";
constexpr int kNoticeMilliseconds = -1;  // the notice service's own choice

}  // namespace

TDesktopNotices::TDesktopNotices() {
  // Read once here; from then on the state signal keeps it current.
  active_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState state) { active_ = state == Qt::ApplicationActive; });
}

void TDesktopNotices::Notify(const QString &title, const QString &text) {
  // The lambda captures title and text by value, so the caller's strings may be gone when it runs.
  QMetaObject::invokeMethod(
      this,
      [title, text] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(kNoticeService, kNoticePath,
                                                           kNoticeService, "Notify");
        // The arguments follow the notification service's Notify call: application name, 0 to
        // replace no earlier notice, icon name, summary, body, no actions, no hints, and the
        // timeout.
        call << QString("Velmora") << 0u << QString("velmora") << title << text << QStringList()
             << QVariantMap() << kNoticeMilliseconds;
        // NoBlock: the notice id the service returns is not awaited.
        bus.call(call, QDBus::NoBlock);
      },
      Qt::QueuedConnection);
}

void TDesktopNotices::ShowProgress(int percent) {
  QMetaObject::invokeMethod(
      this,
      [percent] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage signal =
            QDBusMessage::createSignal(kLauncherPath, kLauncherInterface, "Update");
        QVariantMap properties;
        // The launcher wants a fraction, so 45 becomes 0.45; a negative percent sends 0 and,
        // below, hides the bar.
        properties.insert("progress", percent < 0 ? 0.0 : percent / 100.0);
        properties.insert("progress-visible", percent >= 0);
        signal << QString(kDesktopEntry) << properties;
        bus.send(signal);
      },
      Qt::QueuedConnection);
}

}  // namespace velmora
