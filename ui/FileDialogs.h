#pragma once
// Qt's own file dialog with every text in Chinese. Its translation leaves
// a folder's type in English ("Folder"), and it shows dates and sizes in
// the system's locale ("13 Dec", "1 bytes"): here a folder is "文件夹", and
// dates and sizes are written in Chinese whatever the system's locale is.
// The desktop's own dialog is never used, as it speaks the system's
// language.
#include <QFileDialog>
#include <QFileIconProvider>
#include <QStyledItemDelegate>

class QFileSystemModel;

namespace velmora {

// The type column: "文件夹" for a folder; a file's type as the MIME database
// names it in the program's language.
class TChineseFileTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo &info) const override;
};

// The size and date columns of the dialog's detail view in Chinese.
class TChineseFileColumns : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The text the cell shows.
  static QString Text(const QModelIndex &index);

 protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// "1 字节", "2.5 KB", "1.2 MB".
QString ChineseFileSize(qint64 bytes);

// Holds the dialog's type names: made before the dialog and gone after it,
// as the dialog's model asks for them until it is gone.
struct TFileTypesOwner {
  TChineseFileTypes FileTypes;
};

class TChineseFileDialog : private TFileTypesOwner, public QFileDialog {
 public:
  TChineseFileDialog(QWidget *parent, const QString &caption, const QString &folder = QString(),
                     const QString &filter = QString());
};

}  // namespace velmora
