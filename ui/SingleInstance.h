#pragma once
// One window program per user. The first program to start listens on a
// local socket named after the user; a later start with files hands them to
// it over that socket and ends, so that two windows never share one settings
// file. A program that holds the socket but gives no receipt (one left
// without its window) is taken over by the next start. The socket lives in $XDG_RUNTIME_DIR when that is set, otherwise in
// Qt's default folder, and only the user may connect to it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace velmora {

// The socket's name for this user: a path in `runtimeFolder` (by default
// $XDG_RUNTIME_DIR), or a bare name for Qt's default folder when there is
// none.
QString InstanceServerName(const QString &runtimeFolder);
QString InstanceServerName();

enum class THandOver { Delivered, NobodyListens, NoReceipt };

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr int kReceiptTimeoutMs = 5000;

  explicit TSingleInstance(QString serverName, QObject *parent = nullptr);
  ~TSingleInstance() override;

  // Sends `files` (absolute paths) to the program that listens and waits up
  // to `timeoutMs` for its receipt.
  THandOver HandOver(const QStringList &files, int timeoutMs = kReceiptTimeoutMs) const;
  // Starts listening. A socket file that nobody answers on (left by a
  // program that ended without removing it) is removed first. False when
  // another program listens already, or the socket cannot be made.
  bool Listen();
  // Listens in place of a program that takes connections but hands no
  // receipt (one left without its window): its socket file is replaced, so
  // that later starts find this one. False when the socket cannot be made.
  bool TakeOver();
  bool IsListening() const;
  // Every list received goes to `receiver` on this object's thread, in the
  // order the lists came; lists that came before the receiver was set go to
  // it now.
  void SetReceiver(std::function<void(const QStringList &)> receiver);

 private:
  // Listens on the socket's name, replacing the file that has it.
  bool ListenInstead();
  void Accept();
  void Read(QLocalSocket *socket);
  void Deliver(const QStringList &files);

  QString serverName_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void(const QStringList &)> receiver_;
  std::vector<QStringList> pending_;
};

// What a start of the window program does: hand its files to the program
// that runs, or become the one that runs.
enum class TInstanceRole {
  HandedOver,
  Listening,
  // A program took the connection but gave no receipt in time (it runs
  // without a window that could take files): this start listens in its
  // place and opens the window.
  TookOver,
  // None worked: the program runs without taking files from later starts.
  Alone,
};

// Tries both twice, so that two programs started at the same moment end as
// one that listens and one that hands over; takes over from a program that
// gives no receipt within `timeoutMs`.
TInstanceRole ClaimInstance(TSingleInstance &instance, const QStringList &files,
                            int timeoutMs = TSingleInstance::kReceiptTimeoutMs);

}  // namespace velmora
