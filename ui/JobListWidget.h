#pragma once
// The job list's widget: a report list that takes files dropped from the
// desktop, lets a row be dragged to a new place, tells when the Delete key
// is pressed on it, and lets one column take the room the others leave free.
#include <QStringList>
#include <QTreeWidget>

namespace velmora {

class TJobListWidget : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TJobListWidget(QWidget *parent = nullptr);
  // Column `column` takes the room the others leave, growing and shrinking
  // with the list, so that the other columns stay in view; the user can
  // still resize every other column.
  void SetFillColumn(int column);

 signals:
  // Local files dropped on the list, in the order of the drop.
  void FilesDropped(const QStringList &paths);
  void DeletePressed();
  // A row dragged from place `from` and dropped at place `to`.
  void RowMoved(int from, int to);

 protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // The place a row dropped at `position` goes to.
  int DropPlace(const QPoint &position) const;
};

}  // namespace velmora
