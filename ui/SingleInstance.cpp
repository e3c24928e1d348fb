#include "ui/SingleInstance.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace velmora {

namespace {

// The receipt the listening program sends once it has read a whole list.
constexpr char kReceipt = '\x06';
constexpr int kConnectTimeoutMs = 1000;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

}  // namespace

QString InstanceServerName(const QString &runtimeFolder) {
  const QString name = QStringLiteral("velmora-%1.socket").arg(getuid());
  if (runtimeFolder.isEmpty() || !QFileInfo(runtimeFolder).isDir()) return name;
  return QDir(runtimeFolder).filePath(name);
}

QString InstanceServerName() {
  return InstanceServerName(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

TSingleInstance::TSingleInstance(QString serverName, QObject *parent)
    : QObject(parent), serverName_(std::move(serverName)) {}

TSingleInstance::~TSingleInstance() = default;

THandOver TSingleInstance::HandOver(const QStringList &files, int timeoutMs) const {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return THandOver::NobodyListens;
  {
    QDataStream out(&socket);
    out.setVersion(kStreamVersion);
    out << files;
  }
  if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(timeoutMs))
    return THandOver::NoReceipt;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(timeoutMs)) return THandOver::NoReceipt;
  char receipt = 0;
  return socket.getChar(&receipt) && receipt == kReceipt ? THandOver::Delivered
                                                         : THandOver::NoReceipt;
}

bool TSingleInstance::Listen() {
  if (IsListening()) return true;
  // A socket file that a program answers on is that program's; one that
  // nobody answers on was left by a program that ended without removing it.
  // (Listening itself would not tell: with the user-only access the server
  // is made aside and moved over whatever file has the name.)
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  if (probe.waitForConnected(kConnectTimeoutMs)) return false;
  return ListenInstead();
}

bool TSingleInstance::TakeOver() {
  if (IsListening()) return true;
  // The other program keeps its socket open, but under a name that is gone.
  return ListenInstead();
}

bool TSingleInstance::ListenInstead() {
  QLocalServer::removeServer(serverName_);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(serverName_)) return false;
  connect(server.get(), &QLocalServer::newConnection, this, &TSingleInstance::Accept);
  server_ = std::move(server);
  return true;
}

bool TSingleInstance::IsListening() const { return server_ && server_->isListening(); }

void TSingleInstance::SetReceiver(std::function<void(const QStringList &)> receiver) {
  receiver_ = std::move(receiver);
  std::vector<QStringList> waiting;
  waiting.swap(pending_);
  for (const QStringList &files : waiting) Deliver(files);
}

void TSingleInstance::Accept() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    // The server owns the socket; it goes when its sender hangs up.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    Read(socket);
  }
}

void TSingleInstance::Read(QLocalSocket *socket) {
  QDataStream in(socket);
  in.setVersion(kStreamVersion);
  // A list may come in several pieces: read only when it is whole.
  in.startTransaction();
  QStringList files;
  in >> files;
  if (!in.commitTransaction()) {
    if (in.status() != QDataStream::ReadPastEnd) socket->abort();  // not our protocol
    return;
  }
  socket->putChar(kReceipt);
  socket->flush();
  Deliver(files);
}

void TSingleInstance::Deliver(const QStringList &files) {
  if (receiver_)
    receiver_(files);
  else
    pending_.push_back(files);
}

TInstanceRole ClaimInstance(TSingleInstance &instance, const QStringList &files, int timeoutMs) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (instance.HandOver(files, timeoutMs)) {
      case THandOver::Delivered:
        return TInstanceRole::HandedOver;
      case THandOver::NoReceipt:
        return instance.TakeOver() ? TInstanceRole::TookOver : TInstanceRole::Alone;
      case THandOver::NobodyListens:
        break;
    }
    if (instance.Listen()) return TInstanceRole::Listening;
  }
  return TInstanceRole::Alone;
}

}  // namespace velmora
