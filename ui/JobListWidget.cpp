/*
 * Turns drags into signals and leaves its own items alone. A drag of local files is reported
 * through FilesDropped. A drag of one of its own rows is reported through RowMoved, with the
 * source row and the target row. A bare Delete key is reported through DeletePressed.
 */
#include "ui/JobListWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace velmora {

namespace {

// Collects the local paths among the drag's URLs, keeping their order and skipping any URL that is
// not a file. A null mime data, or a drag of web links only, gives an empty list, which every drag
// handler below takes as a refusal.
QStringList LocalFiles(const QMimeData *data) {
  QStringList paths;
  if (!data) return paths;
  for (const QUrl &url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  return paths;
}

}  // namespace

TJobListWidget::TJobListWidget(QWidget *parent) : QTreeWidget(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
}

void TJobListWidget::SetFillColumn(int column) {
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(column, QHeaderView::Stretch);
}

int TJobListWidget::DropPlace(const QPoint &position) const {
  const QModelIndex index = indexAt(position);
  // Below the last row, or on an empty list, indexAt finds no item. The drop then goes to the last
  // row, so on an empty list the place is -1.
  if (!index.isValid()) return topLevelItemCount() - 1;
  return index.row();
}

void TJobListWidget::dragEnterEvent(QDragEnterEvent *event) {
  // A drag of the list's own row is accepted whatever its mime data holds.
  if (event->source() == this) return event->acceptProposedAction();
  if (LocalFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void TJobListWidget::dragMoveEvent(QDragMoveEvent *event) {
  if (event->source() == this) {
    // The base call places the drop indicator and may refuse the position. Accepting afterwards
    // keeps every position open to a row drag.
    QTreeWidget::dragMoveEvent(event);
    return event->acceptProposedAction();
  }
  if (LocalFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void TJobListWidget::dropEvent(QDropEvent *event) {
  if (event->source() == this) {
    // The model moves the row (with its record and task); the list follows
    // when it is mirrored, so Qt's own move is not made.
    const QList<QTreeWidgetItem *> dragged = selectedItems();
    // IgnoreAction tells the drag's source that nothing moved, so the view does not delete the
    // dragged row once the drag ends.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (!dragged.isEmpty())
      emit RowMoved(indexOfTopLevelItem(dragged.first()),
                    DropPlace(event->position().toPoint()));
    return;
  }
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return event->ignore();
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

void TJobListWidget::keyPressEvent(QKeyEvent *event) {
  // Only a bare Delete is taken. Shift+Delete and other key chords fall through to the tree's own
  // key handling.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    emit DeletePressed();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace velmora
