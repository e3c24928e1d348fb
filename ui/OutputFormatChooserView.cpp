/*
 * A modal dialog that shows a TForm7 model as a prompt, an icon list of formats and two buttons,
 * and hands every user action to the form. Selection changes go to Select, the buttons to their
 * click handlers, a double click to the list's double-click handler, and Escape or the close
 * button to the cancel handler. The form's change listener calls Refresh, which copies the whole
 * model back into the widgets. While Refresh runs, mirroring_ is set, so list changes made from
 * the model are not sent back to it as user selections.
 */
#include "ui/OutputFormatChooserView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString Q(const std::string &text) { return QString::fromStdString(text); }

// Room per entry: the icon and up to three lines of caption.
constexpr QSize kGridCell(136, 124);
// With kGridCell, these size the list's minimum so that six columns and four rows show without
// resizing.
constexpr int kColumns = 6;
constexpr int kRowsShown = 4;

}  // namespace

// Looks the icon up by its index, zero-padded to at least two digits: 7 gives
// ":/type-icons/07.png" and 123 gives ":/type-icons/123.png".
QIcon TypeIcon(int imageIndex) {
  return QIcon(QString(":/type-icons/%1.png").arg(imageIndex, 2, 10, QChar('0')));
}

TOutputFormatChooserView::TOutputFormatChooserView(TForm7 &form, QWidget *parent)
    : QDialog(parent), form_(form) {
  setObjectName("TForm7");
  setWindowModality(Qt::ApplicationModal);
  auto *layout = new QVBoxLayout(this);

  prompt_ = new QLabel(Q(form_.Label1.Caption));
  prompt_->setObjectName(Q(form_.Label1.Name));
  layout->addWidget(prompt_);

  list_ = new QListWidget;
  list_->setObjectName(Q(form_.suiListView1.Name));
  list_->setViewMode(QListView::IconMode);
  list_->setIconSize(QSize(kTypeIconSize, kTypeIconSize));
  list_->setGridSize(kGridCell);
  list_->setWordWrap(true);
  list_->setMovement(QListView::Static);
  list_->setResizeMode(QListView::Adjust);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The selection stays as visible when the list loses the focus.
  QPalette palette = list_->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  list_->setPalette(palette);
  // The width reserves both frame borders and a vertical scroll bar, plus 4 pixels of slack, next
  // to 6 × 136 pixels of cells. The height holds 4 × 124 pixels of cells inside the frame.
  const int frame = 2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  list_->setMinimumSize(kGridCell.width() * kColumns + frame + 4,
                        kGridCell.height() * kRowsShown + 2 * list_->frameWidth());
  // Mouse events of a list arrive at its viewport, not at the list itself, so the filter watches
  // the viewport.
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    // Refresh changes the selection itself; without this guard, each mirrored change would be
    // reported back to the form.
    if (mirroring_) return;
    const QList<QListWidgetItem *> selected = list_->selectedItems();
    // An empty selection is reported as row -1.
    form_.Select(selected.isEmpty() ? -1 : list_->row(selected.first()));
  });
  layout->addWidget(list_, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  next_ = new QPushButton(Q(form_.suiButton1.Caption));
  next_->setObjectName(Q(form_.suiButton1.Name));
  next_->setDefault(true);
  connect(next_, &QPushButton::clicked, this, [this] { form_.suiButton1Click(); });
  cancel_ = new QPushButton(Q(form_.suiButton2.Caption));
  cancel_->setObjectName(Q(form_.suiButton2.Name));
  connect(cancel_, &QPushButton::clicked, this, [this] { form_.suiButton2Click(); });
  // Enter goes on, even after "取消" had the focus when the window was last
  // open: only "下一步" takes it.
  cancel_->setAutoDefault(false);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // From here on, every change of the model redraws the view. The destructor removes the listener
  // so the form never calls into a view that is gone.
  form_.SetChangeListener([this] { Refresh(); });
  Refresh();
}

TOutputFormatChooserView::~TOutputFormatChooserView() { form_.SetChangeListener(nullptr); }

// Escape and the frame's close button go through the form like "取消". The dialog hides only when
// the model's Visible turns false and Refresh follows it.
void TOutputFormatChooserView::reject() { form_.suiButton2Click(); }

bool TOutputFormatChooserView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == list_->viewport()) {
    // A press on empty space clears the selection, as on the desktop's own
    // icon views; a double click anywhere on the list is "下一步".
    if (event->type() == QEvent::MouseButtonPress &&
        !list_->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
      list_->clearSelection();
    // The press is not consumed, so the list still handles it. The double click is consumed, so
    // the list does not also act on it.
    if (event->type() == QEvent::MouseButtonDblClick) {
      form_.suiListView1DblClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Brings the items in line with the model's rows in place: it drops surplus items from the end,
// appends missing ones and rewrites only captions and icons that differ.
void TOutputFormatChooserView::MirrorList() {
  const TListViewState &state = form_.suiListView1;
  while (list_->count() > state.RowCount()) delete list_->takeItem(list_->count() - 1);
  for (int r = 0; r < state.RowCount(); ++r) {
    const TListRow &row = state.Rows[r];
    if (r == list_->count()) list_->addItem(new QListWidgetItem);
    QListWidgetItem *item = list_->item(r);
    const QString caption = Q(row.Columns.empty() ? std::string() : row.Columns[0]);
    if (item->text() != caption) {
      item->setText(caption);
      item->setToolTip(caption);
    }
    // UserRole holds ImageIndex + 1, so an item without data (toInt() gives 0) stands for index
    // -1, which has no icon. Index 3 is stored as 4 and loads 03.png only when the stored value
    // changes.
    if (item->data(Qt::UserRole).toInt() != row.ImageIndex + 1) {
      item->setData(Qt::UserRole, row.ImageIndex + 1);
      item->setIcon(row.ImageIndex >= 0 ? TypeIcon(row.ImageIndex) : QIcon());
    }
  }
  // A row outside the model's rows, such as -1, leaves nothing selected.
  if (state.ValidRow(state.Selected)) {
    list_->setCurrentRow(state.Selected, QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(list_->item(state.Selected));
  } else {
    list_->clearSelection();
  }
}

void TOutputFormatChooserView::Refresh() {
  mirroring_ = true;
  setWindowTitle(Q(form_.Caption));
  prompt_->setText(Q(form_.Label1.Caption));
  MirrorList();
  next_->setEnabled(form_.suiButton1.Enabled);
  cancel_->setEnabled(form_.suiButton2.Enabled);
  mirroring_ = false;
  // The visibility is set last, after mirroring_ is cleared and every widget is up to date, and
  // only when it differs.
  if (form_.Visible != isVisible()) setVisible(form_.Visible);
}

}  // namespace velmora
