// The desktop's services as the windows use them: an opening that the
// desktop refuses after it started is heard with its reason, and Qt's own
// file dialog shows folders, dates and sizes in Chinese.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/TestSupport.h"
#include "ui/FileDialogs.h"
#include "ui/QtPlatform.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Serves the events until `done` holds (at most 20 s); whether it does.
bool ServeUntil(const std::function<bool()> &done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return done();
}

// PATH with a folder of its own first, while it lives.
class TPathFirst {
 public:
  explicit TPathFirst(const std::string &folder) : old_(qgetenv("PATH")) {
    qputenv("PATH", QByteArray::fromStdString(folder) + ":" + old_);
  }
  ~TPathFirst() { qputenv("PATH", old_); }

 private:
  QByteArray old_;
};

// A desktop opener that ends as the target's name says ("code-3": status
// 3), as xdg-open ends when it finds no program (3), no file (2) or a
// program that failed (4).
TEST(QtPlatformTest, ARefusalAfterTheStartIsHeardWithItsReason) {
  test::TempDir bin;
  const std::string opener = bin.file("xdg-open");
  std::ofstream(opener) << "#!/bin/sh\ncase \"$1\" in *code-*) exit \"${1##*code-}\";; esac\nexit 0\n";
  fs::permissions(opener, fs::perms::owner_all);
  const TPathFirst path(bin.path().string());
  TQtPlatform platform;
  std::map<int, TOpenRefusal> heard;
  for (const int code : {0, 2, 3, 4})
    ASSERT_TRUE(platform.ShellOpenWatched("/videos/code-" + std::to_string(code),
                                          [&heard, code](TOpenRefusal r) { heard[code] = r; }));
  ASSERT_TRUE(ServeUntil([&] { return heard.size() >= 3; }));
  EXPECT_EQ(heard, (std::map<int, TOpenRefusal>{{2, TOpenRefusal::Missing},
                                                 {3, TOpenRefusal::NoProgram},
                                                 {4, TOpenRefusal::Failed}}));
}

TEST(FileDialogTest, FoldersDatesAndSizesAreInChinese) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "视频";
  fs::create_directories(folder / "旅行");
  std::ofstream(folder / "家庭聚会.mp4") << "x";
  // 13 December, whose month a dialog in the system's locale would name "Dec".
  const QDateTime written(QDate(2024, 12, 13), QTime(20, 29, 1));
  const auto since = std::chrono::seconds(written.toSecsSinceEpoch());
  for (const fs::path &entry : {folder / "旅行", folder / "家庭聚会.mp4"})
    fs::last_write_time(entry, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(since)));

  const QString root = QString::fromStdString(folder.string());
  TChineseFileDialog dialog(nullptr, "打开", root);
  auto *model = dialog.findChild<QFileSystemModel *>();
  ASSERT_NE(model, nullptr);
  dialog.show();
  const auto text = [&](const char *name, int column) {
    const QModelIndex file = model->index(root + "/" + name);
    return TChineseFileColumns::Text(file.siblingAtColumn(column));
  };
  ASSERT_TRUE(ServeUntil([&] { return !text("旅行", 2).isEmpty() && !text("家庭聚会.mp4", 2).isEmpty(); }));
  EXPECT_EQ(text("旅行", 2), "文件夹");
  EXPECT_EQ(text("旅行", 1), "");
  EXPECT_EQ(text("家庭聚会.mp4", 1), "1 字节");
  const QString date = QLocale(QLocale::Chinese, QLocale::China).toString(written, QLocale::ShortFormat);
  EXPECT_EQ(text("家庭聚会.mp4", 3), date);
  EXPECT_TRUE(date.startsWith("2024/12/13")) << date.toStdString();
  dialog.close();
}

TEST(FileDialogTest, SizesReadInChinese) {
  const std::pair<qint64, const char *> cases[] = {
      {0, "0 字节"}, {1023, "1023 字节"}, {2560, "2.5 KB"}, {15 * 1024 * 1024, "15 MB"},
      {3LL * 1024 * 1024 * 1024, "3.0 GB"}};
  for (const auto &[bytes, text] : cases) EXPECT_EQ(ChineseFileSize(bytes), text) << bytes;
}

}  // namespace
}  // namespace velmora
