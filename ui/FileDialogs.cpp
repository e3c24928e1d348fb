/*
 * Makes Qt's non-native file dialog show Chinese type names, sizes and dates. TChineseFileTypes
 * names each entry's type through the icon provider. TChineseFileColumns replaces the size and
 * date text at paint time. TChineseFileDialog installs both and widens the size, type and date
 * columns of the detail view to fit their widest text.
 */
#include "ui/FileDialogs.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace velmora {

namespace {

// The detail view's columns as the dialog's model numbers them.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;
// Room around a cell's text.
constexpr int kCellRoom = 24;

}  // namespace

QString TChineseFileTypes::type(const QFileInfo &info) const {
  // Checked before isDir, as a root is also a directory.
  if (info.isRoot()) return "驱动器";
  if (info.isDir()) return "文件夹";
  if (info.isFile()) return QFileIconProvider::type(info);
  return "链接";  // a link that leads nowhere
}

QString ChineseFileSize(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + " 字节";
  const char *units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  // Worked example: 2560 bytes becomes 2.5 KB, shown as "2.5 KB"; 1536000 becomes 1500 KB, then
  // 1.46 MB, shown as "1.5 MB". Values of 10 or more lose the decimal, and TB is the last unit.
  return QString::number(value, 'f', value < 10 ? 1 : 0) + " " + units[unit];
}

QString TChineseFileColumns::Text(const QModelIndex &index) {
  const auto *model = qobject_cast<const QFileSystemModel *>(index.model());
  if (model && index.column() == kDateColumn)
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(model->lastModified(index), QLocale::ShortFormat);
  if (model && index.column() == kSizeColumn)
    return model->isDir(index) ? QString() : ChineseFileSize(model->size(index));
  return index.data(Qt::DisplayRole).toString();
}

void TChineseFileColumns::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // Only the size and date cells are rewritten; every other column keeps the model's own text.
  if (index.column() == kDateColumn || index.column() == kSizeColumn) option->text = Text(index);
}

TChineseFileDialog::TChineseFileDialog(QWidget *parent, const QString &caption,
                                       const QString &folder, const QString &filter)
    : QFileDialog(parent, caption, folder, filter) {
  // Only the non-native dialog has the detail view and icon provider changed below.
  setOption(QFileDialog::DontUseNativeDialog);
  setIconProvider(&FileTypes);
  // If the detail view is not found, the dialog keeps its default delegate and column widths.
  auto *details = findChild<QTreeView *>("treeView");
  if (!details) return;
  details->setItemDelegate(new TChineseFileColumns(details));
  // Room for a whole size, type and date in the program's font.
  const QFontMetrics metrics(details->font());
  const std::pair<int, const char *> widest[] = {
      {kSizeColumn, "1023 字节"}, {kTypeColumn, "MPEG-4 视频文件"}, {kDateColumn, "2026/12/31 23:59"}};
  for (const auto &[column, text] : widest)
    details->header()->resizeSection(column, metrics.horizontalAdvance(text) + kCellRoom);
}

}  // namespace velmora
