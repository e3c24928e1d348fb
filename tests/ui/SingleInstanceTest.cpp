// One window program per user: a later start hands its files to the program
// that listens in the runtime folder (in this process, and from the real
// window program started as a second process), lists reach the receiver in
// the order they came, and a socket file nobody answers on, or a program
// that answers no more, is taken over.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "ui/SingleInstance.h"

namespace velmora {
namespace {

// A socket bound to the file `name` by hand, as another program's; -1 when
// that fails.
int BoundSocket(const QString &name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  if (fd < 0 || path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.constData(), path.size());
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first.SetReceiver([this](const QStringList &files) { received.push_back(files); });
  }
  // Another start in a thread of its own, while this thread runs the events
  // of the listening one; its role when it is over.
  TInstanceRole StartSecond(const QStringList &files) {
    std::atomic<bool> over = false;
    TInstanceRole role = TInstanceRole::Alone;
    std::thread second([&] {
      TSingleInstance instance(name);
      role = ClaimInstance(instance, files);
      over = true;
    });
    while (!over) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    QCoreApplication::processEvents();
    return role;
  }

  test::TempDir runtime;
  QString name = InstanceServerName(QString::fromStdString(runtime.path().string()));
  TSingleInstance first{name};
  std::vector<QStringList> received;
};

TEST(InstanceServerNameTest, TheSocketIsTheUsersInTheRuntimeFolder) {
  test::TempDir runtime;
  const QString folder = QString::fromStdString(runtime.path().string());
  const QString name = InstanceServerName(folder);
  EXPECT_EQ(name, QDir(folder).filePath(QStringLiteral("velmora-%1.socket").arg(getuid())));
  // Without a runtime folder, a bare name: Qt's default folder.
  EXPECT_EQ(InstanceServerName(""), QStringLiteral("velmora-%1.socket").arg(getuid()));
  EXPECT_EQ(InstanceServerName(folder + "/missing"), InstanceServerName(""));
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesToTheFirstInOrder) {
  ASSERT_EQ(ClaimInstance(first, {"/videos/a.avi"}), TInstanceRole::Listening);
  EXPECT_TRUE(QFileInfo::exists(name));
  const QStringList files = {"/videos/一 二.mkv", "/videos/b.mp4", "/videos/c.mp3"};
  EXPECT_EQ(StartSecond(files), TInstanceRole::HandedOver);
  EXPECT_EQ(StartSecond({}), TInstanceRole::HandedOver);  // no files: the window comes forward
  EXPECT_EQ(StartSecond({"/videos/d.wav"}), TInstanceRole::HandedOver);
  EXPECT_EQ(received, (std::vector<QStringList>{files, {}, {"/videos/d.wav"}}));
}

TEST_F(SingleInstanceTest, ListsThatCameBeforeTheReceiverWaitForIt) {
  TSingleInstance early(name);  // listening, but with no window to take files yet
  ASSERT_TRUE(early.Listen());
  EXPECT_EQ(StartSecond({"/videos/a.avi"}), TInstanceRole::HandedOver);
  EXPECT_EQ(StartSecond({"/videos/b.avi"}), TInstanceRole::HandedOver);
  std::vector<QStringList> late;
  early.SetReceiver([&late](const QStringList &files) { late.push_back(files); });
  EXPECT_EQ(late, (std::vector<QStringList>{{"/videos/a.avi"}, {"/videos/b.avi"}}));
  EXPECT_EQ(StartSecond({"/videos/c.avi"}), TInstanceRole::HandedOver);
  EXPECT_EQ(late.size(), 3u);
  EXPECT_TRUE(received.empty());
}

TEST_F(SingleInstanceTest, ASocketFileNobodyAnswersOnIsTakenOverALiveOneIsNot) {
  // A socket file left behind by a program that ended without removing it.
  const int fd = BoundSocket(name);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(QFileInfo::exists(name));
  EXPECT_EQ(TSingleInstance(name).HandOver({"/videos/a.avi"}), THandOver::NobodyListens);

  EXPECT_TRUE(first.Listen());
  TSingleInstance other(name);
  EXPECT_FALSE(other.Listen());  // the first one answers
  EXPECT_EQ(StartSecond({"/videos/b.avi"}), TInstanceRole::HandedOver);
  EXPECT_EQ(received, (std::vector<QStringList>{{"/videos/b.avi"}}));
}

// A program that takes the connection but never reads (one left without its
// window): the later start waits for the receipt only so long, takes its
// place, and the starts after it hand their files to the new one.
TEST_F(SingleInstanceTest, AProgramThatGivesNoReceiptIsTakenOver) {
  const int fd = BoundSocket(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(listen(fd, 4), 0);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(ClaimInstance(first, {"/videos/a.avi"}, 200), TInstanceRole::TookOver);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(first.IsListening());
  EXPECT_EQ(StartSecond({"/videos/b.avi"}), TInstanceRole::HandedOver);
  EXPECT_EQ(received, (std::vector<QStringList>{{"/videos/b.avi"}}));
  close(fd);
}

// The window program itself as the later start: it hands over its command
// line's files, made absolute against its own folder, and ends with 0.
TEST_F(SingleInstanceTest, TheWindowProgramStartedAgainHandsOverAndEnds) {
  ASSERT_TRUE(first.Listen());
  test::TempDir cwd;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(QString::fromStdString(cwd.path().string()));
  program.start(VELMORA_PROGRAM, {"clip one.mkv", "/videos/two.mp4", "sub/three.avi"});
  ASSERT_TRUE(program.waitForStarted());
  QElapsedTimer clock;
  clock.start();
  while (program.state() != QProcess::NotRunning && clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(program.state(), QProcess::NotRunning) << "the second start kept running";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  const QDir folder(QString::fromStdString(cwd.path().string()));
  EXPECT_EQ(received, (std::vector<QStringList>{{folder.filePath("clip one.mkv"), "/videos/two.mp4",
                                                 folder.filePath("sub/three.avi")}}));
}

}  // namespace
}  // namespace velmora
