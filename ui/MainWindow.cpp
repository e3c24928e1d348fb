/*
 * Builds the main window's widgets out of the form model's control states and keeps the two in
 * step. While building, each widget or action is registered under its control's name, and its
 * signals are wired to the model's handlers. Most of them go through Forward, which drops any
 * signal raised while Mirror is writing into the widgets. Mirror copies the skin, availability,
 * the job list, the combo boxes and the texts from the model, and is run through the TFormRefresh
 * made at the end of the constructor. Counters of what was last shown (log lines, log clears,
 * focus requests, folder text) let each mirror change only what moved.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "ui/ComboBoxMirror.h"
#include "ui/JobListWidget.h"
#include "ui/LinkLabel.h"
#include "ui/ProgressBarDelegate.h"
#include "ui/ToolIcons.h"

namespace velmora {

namespace {

QString Q(const std::string &text) { return QString::fromStdString(text); }

constexpr int kToolIconSize = 24;

// How long a refresh waits before it tries again when another thread holds
// the model.

// Room around a list cell's text.
constexpr int kCellPadding = 24;

// Whether a row is shown as failed, kept on its state's cell.
constexpr int kFailedRole = kProgressRole + 1;

// A widget whose children sit side by side, without margins of its own.
QWidget *NewRow(QHBoxLayout *&layout) {
  // The layout comes back through the reference so that callers can fill the row after this
  // returns. Zero margins keep nested rows flush with the layout around them.
  auto *row = new QWidget;
  layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  return row;
}

}  // namespace

TMainWindowView::TMainWindowView(TForm1 &form, QWidget *parent)
    : QMainWindow(parent), form_(form) {
  setObjectName("TForm1");
  BuildToolBar();
  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(8, 6, 8, 4);
  layout->setSpacing(6);
  // Stretch 1 gives the job list all the height that the other rows leave.
  layout->addWidget(BuildJobList(), 1);
  layout->addWidget(BuildOutputSettings());
  layout->addWidget(BuildOutputFolder());
  layout->addWidget(BuildMergeBar());
  layout->addWidget(BuildHiddenControls());
  setCentralWidget(central);
  auto *status = new QStatusBar(this);
  // Registered like any other control, so the model's Visible and Enabled flags reach the status
  // bar.
  Register(form_.suiStatusBar2, status);
  // The merge's state on the left, the hint of the tool button under the
  // mouse in a section of its own on the right.
  statusText_ = new QLabel;
  statusText_->setObjectName("StatusText");
  status->addWidget(statusText_, 1);
  hint_ = new QLabel;
  hint_->setObjectName("StatusHint");
  status->addPermanentWidget(hint_);
  setStatusBar(status);
  resize(820, 620);

  // Made last, once every widget exists, because Mirror touches all of them. The Refresh right
  // after it fills the widgets with the model's starting state.
  refresh_ = std::make_unique<TFormRefresh<TForm1>>(*this, form_, [this] { Mirror(); });
  Refresh();
}

TMainWindowView::~TMainWindowView() = default;

// Keyed by control name, so registering a name twice replaces the earlier entry. The object names
// set here are what eventFilter and PaintToolIcon read to find a button's hint and icon.
void TMainWindowView::Register(TControl &control, QWidget *widget, QAction *action, bool inert) {
  if (widget) widget->setObjectName(Q(control.Name));
  if (action) action->setObjectName(Q(control.Name));
  mirrors_[control.Name] = {widget, action, inert};
}

std::function<void()> TMainWindowView::Forward(std::function<void()> call) {
  // mirroring_ is read when the signal fires, not when the wrapper is made. A signal raised by
  // Mirror's own setters therefore never reaches the model; for example, the selection Mirror sets
  // does not come back as a SelectRow call.
  return [this, call = std::move(call)] {
    if (!mirroring_) call();
  };
}

// ---- Building ----------------------------------------------------------------

QToolButton *TMainWindowView::AddToolButton(QToolBar *bar, TButtonState &state,
                                            std::function<void()> click) {
  auto *button = new QToolButton(bar);
  button->setText(Q(state.Caption));
  button->setToolTip(Q(state.Hint));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // A null click leaves the button without a handler; in this file those buttons open a menu
  // instead.
  if (click) connect(button, &QToolButton::clicked, this, Forward(std::move(click)));
  // The filter feeds eventFilter, which shows the button's hint on enter and repaints its icon
  // when its palette changes.
  button->installEventFilter(this);
  // The button is registered together with the action the toolbar made for it. Hiding and
  // disabling then go through that action, since the action, not the button, rules the button's
  // place in the toolbar.
  Register(state, button, bar->addWidget(button));
  // Called after Register, which sets the object name that PaintToolIcon looks up.
  PaintToolIcon(button);
  return button;
}

QMenu *TMainWindowView::AddMenu(QToolButton *button, std::vector<TButtonState *> entries) {
  auto *menu = new QMenu(button);
  // Entries get an action but no widget, so their visibility and availability are mirrored through
  // the action alone.
  for (TButtonState *entry : entries) Register(*entry, nullptr, menu->addAction(Q(entry->Caption)));
  button->setMenu(menu);
  // InstantPopup makes the whole button open the menu; there is no separate click.
  button->setPopupMode(QToolButton::InstantPopup);
  // The mouse left the button while its menu was open, unseen by the button:
  // it is no longer under the mouse unless it is there now, so that it loses
  // its highlight and its hint.
  connect(menu, &QMenu::aboutToHide, this, [this, button] {
    if (button->rect().contains(button->mapFromGlobal(QCursor::pos()))) return;
    button->setAttribute(Qt::WA_UnderMouse, false);
    button->update();
    form_.ClearHint();
  });
  return menu;
}

void TMainWindowView::BuildToolBar() {
  auto *bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setIconSize(QSize(kToolIconSize, kToolIconSize));
  addToolBar(Qt::TopToolBarArea, bar);
  TForm1 &f = form_;

  // The add button has no click of its own; its two menu entries carry the handlers.
  QToolButton *add = AddToolButton(bar, f.ToolButton1, nullptr);
  AddMenu(add, {&f.N1, &f.N2});
  OnMenuEntry(f.N1, [&f] { f.N1Click(); });
  OnMenuEntry(f.N2, [&f] { f.N2Click(); });
  AddToolButton(bar, f.ToolButton12, [&f] { f.btnRemoveClick(); });
  AddToolButton(bar, f.ToolButton2, [&f] { f.ClearListClick(); });
  // Separators are registered like controls, so the model can hide them along with their
  // neighbours.
  Register(f.ToolButton8, nullptr, bar->addSeparator());
  AddToolButton(bar, f.ToolButton3, [&f] { f.btnStartClick(); });
  AddToolButton(bar, f.ToolButton5, [&f] { f.btnPauseClick(); });
  AddToolButton(bar, f.ToolButton4, [&f] { f.btnStopClick(); });
  Register(f.ToolButton9, nullptr, bar->addSeparator());
  AddToolButton(bar, f.ToolButton6, [&f] { f.ToolButton6Click(); });
  std::vector<TButtonState *> skins;
  for (TButtonState &entry : f.SkinMenu) skins.push_back(&entry);
  AddMenu(AddToolButton(bar, f.ToolButton7, nullptr), skins);
  for (const TButtonState *entry : skins)
    OnMenuEntry(*entry, [&f, name = entry->Name] { f.SkinMenuClick(name); });
  Register(f.ToolButton10, nullptr, bar->addSeparator());
  AddMenu(AddToolButton(bar, f.ToolButton11, nullptr), {&f.N3, &f.N12, &f.N9, &f.N5, &f.N4});
  OnMenuEntry(f.N3, [&f] { f.N3Click(); });
  OnMenuEntry(f.N12, [&f] { f.N12Click(); });
  OnMenuEntry(f.N9, [&f] { f.N9Click(); });
  OnMenuEntry(f.N5, [&f] { f.N5Click(); });
  OnMenuEntry(f.N4, [&f] { f.N4Click(); });
  // The help file's key works anywhere in the window.
  QAction *help = mirrors_["N3"].Action;
  help->setShortcut(QKeySequence::HelpContents);
  help->setShortcutContext(Qt::WindowShortcut);
  // The entry's menu is closed most of the time; adding the action to the window keeps its
  // shortcut live.
  addAction(help);
}

void TMainWindowView::OnMenuEntry(const TButtonState &entry, std::function<void()> handler) {
  // The action is found by name, so the entry must already have gone through AddMenu; every call
  // in BuildToolBar follows its AddMenu.
  connect(mirrors_[entry.Name].Action, &QAction::triggered, this, Forward(std::move(handler)));
}

QPushButton *TMainWindowView::MakeButton(TButtonState &state, std::function<void()> click) {
  auto *button = new QPushButton(Q(state.Caption));
  if (click) connect(button, &QPushButton::clicked, this, Forward(std::move(click)));
  Register(state, button);
  return button;
}

QPushButton *TMainWindowView::MakeInertButton(TButtonState &state) {
  auto *button = new QPushButton(Q(state.Caption));
  // Disabled once here. As an inert widget, MirrorAvailability changes only its visibility and
  // never enables it.
  button->setEnabled(false);
  Register(state, button, nullptr, true);
  return button;
}

QComboBox *TMainWindowView::MakeComboBox(TComboBoxState &state, std::function<void(int)> pick) {
  auto *box = new QComboBox;
  // Every entry fits, however narrow the window is made.
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->setMaxVisibleItems(10);
  // activated is raised only by the user's choice, not by setCurrentIndex, so mirroring a
  // selection does not call pick.
  connect(box, &QComboBox::activated, this, [this, pick = std::move(pick)](int index) {
    if (!mirroring_) pick(index);
  });
  Register(state, box);
  // Kept with its state so that MirrorComboBoxes can mirror each box in the order it was made.
  comboBoxes_.emplace_back(box, &state);
  return box;
}

QLabel *TMainWindowView::MakeLabel(TLabelState &state) {
  auto *label = new QLabel(Q(state.Caption));
  Register(state, label);
  return label;
}

QWidget *TMainWindowView::BuildJobList() {
  TForm1 &f = form_;
  QHBoxLayout *layout;
  QWidget *area = NewRow(layout);

  list_ = new TJobListWidget;
  Register(f.AdvListView1, list_);
  QStringList headers;
  for (const TListColumn &column : f.AdvListView1.Columns) headers << Q(column.Caption);
  list_->setHeaderLabels(headers);
  // The designed widths, widened where a header or status text would not fit
  // in the window's font.
  const QFontMetrics metrics(list_->font());
  // The converting status text plus padding, so the status column never cuts that word.
  const int statusWidth = metrics.horizontalAdvance(kStatusConverting) + kCellPadding;
  for (int c = 0; c < static_cast<int>(f.AdvListView1.Columns.size()); ++c) {
    const TListColumn &column = f.AdvListView1.Columns[c];
    // For example, a designed width of 60 with a header that measures 70 gives max(60, 70 + 24) =
    // 94.
    int width = std::max(column.Width, metrics.horizontalAdvance(Q(column.Caption)) + kCellPadding);
    if (c == kColStatus) width = std::max(width, statusWidth);
    list_->setColumnWidth(c, width);
  }
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // Must follow the Interactive call above: that call sets every section, and this then makes the
  // source column alone stretch.
  list_->SetFillColumn(kColSource);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAlternatingRowColors(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The delegate draws the progress column from the value that MirrorJobList stores under
  // kProgressRole.
  list_->setItemDelegateForColumn(f.AdvListView1.ProgressColumn,
                                  new TProgressBarDelegate(list_));
  connect(list_, &QTreeWidget::itemSelectionChanged, this, Forward([this] {
            const QList<QTreeWidgetItem *> selected = list_->selectedItems();
            // Gives -1 when nothing is selected; otherwise gives the row of the single selected
            // item.
            form_.SelectRow(selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected[0]));
          }));
  connect(list_, &TJobListWidget::FilesDropped, this, [this](const QStringList &paths) {
    std::vector<std::string> files;
    for (const QString &path : paths) files.push_back(path.toStdString());
    form_.AddDroppedFiles(files);
  });
  connect(list_, &TJobListWidget::DeletePressed, this, Forward([&f] { f.DeleteKeyDown(); }));
  // The list never reorders its items itself. The model's MoveRow changes the order, and the rows
  // change on screen when that order is mirrored.
  connect(list_, &TJobListWidget::RowMoved, this,
          [this](int from, int to) { form_.MoveRow(from, to); });
  // The context menu sorts the sources.
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Each pair joins a menu entry to its handler member. The loop makes the action, registers it
  // under the entry's name, and calls the handler through Forward.
  for (auto [entry, sort] : {std::pair{&f.mnuSortByName, &TForm1::mnuSortByNameClick},
                             std::pair{&f.mnuSortByTime, &TForm1::mnuSortByTimeClick}}) {
    auto *action = new QAction(Q(entry->Caption), list_);
    list_->addAction(action);
    Register(*entry, nullptr, action);
    connect(action, &QAction::triggered, this, Forward([&f, sort = sort] { (f.*sort)(); }));
  }
  connect(list_, &QTreeWidget::itemDoubleClicked, this, Forward([&f] { f.AdvListView1DblClick(); }));
  // Under the list, the road the merge will take and its output's size.
  auto *column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(list_, 1);
  mergePlan_ = MakeLabel(f.lblMergePlan);
  mergePlan_->setWordWrap(true);
  mergePlan_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(mergePlan_);
  layout->addLayout(column, 1);

  auto *buttons = new QVBoxLayout;
  // Each working button is followed by its inert twin, built disabled. Which of the two shows is
  // decided by the model's Visible flags.
  buttons->addWidget(MakeButton(f.Button10, [&f] { f.Button10Click(); }));
  buttons->addWidget(MakeInertButton(f.Button10Inert));
  buttons->addWidget(MakeButton(f.Button11, [&f] { f.Button11Click(); }));
  buttons->addWidget(MakeInertButton(f.Button11Inert));
  buttons->addWidget(MakeButton(f.btnClear, [&f] { f.ClearListClick(); }));
  buttons->addWidget(MakeInertButton(f.btnClearInert));
  buttons->addWidget(MakeButton(f.btnRemove, [&f] { f.btnRemoveClick(); }));
  buttons->addWidget(MakeInertButton(f.btnRemoveInert));
  buttons->addSpacing(12);
  buttons->addWidget(MakeButton(f.suiButton12, [&f] { f.suiButton12Click(); }));
  buttons->addStretch(1);
  layout->addLayout(buttons);
  return area;
}

QWidget *TMainWindowView::BuildOutputSettings() {
  TForm1 &f = form_;
  auto *group = new QGroupBox("输出设置");
  auto *grid = new QGridLayout(group);
  grid->setHorizontalSpacing(8);
  grid->addWidget(MakeLabel(f.lblPreset), 0, 0);
  // The preset box spans four grid columns. Its pick records the choice first and then runs the
  // preset's change handler.
  grid->addWidget(MakeComboBox(f.suiComboBox5,
                               [&f](int i) {
                                 f.SelectItem(f.suiComboBox5, i);
                                 f.suiComboBox5Change();
                               }),
                  0, 1, 1, 4);
  grid->addWidget(MakeButton(f.suiButton13, [&f] { f.suiButton13Click(); }), 0, 5);

  // Each entry puts its label at (Row, Column) and its box in the next column; for example, the
  // frame size box sits at row 2, column 3.
  const struct {
    TLabelState *Label;
    TComboBoxState *Box;
    int Row, Column;
  } boxes[] = {
      {&f.lblVideoQuality, &f.suiComboBox6, 1, 0}, {&f.lblAudioQuality, &f.suiComboBox7, 1, 2},
      {&f.lblFrameRate, &f.suiComboBox8, 1, 4},    {&f.lblAspect, &f.suiComboBox9, 2, 0},
      {&f.lblFrameSize, &f.suiComboBox10, 2, 2},
  };
  for (const auto &b : boxes) {
    grid->addWidget(MakeLabel(*b.Label), b.Row, b.Column);
    TComboBoxState *state = b.Box;
    QComboBox *box = MakeComboBox(*state, [&f, state](int i) {
      f.SelectItem(*state, i);
      // Only the frame size box has a change handler beyond recording the choice.
      if (state == &f.suiComboBox10) f.suiComboBox10Change();
    });
    grid->addWidget(box, b.Row, b.Column + 1);
  }
  keepAspect_ = new QCheckBox(Q(f.chkKeepAspect.Caption));
  Register(f.chkKeepAspect, keepAspect_);
  // clicked, unlike toggled, is not raised by setChecked, so MirrorTexts checking the box does not
  // call the model.
  connect(keepAspect_, &QCheckBox::clicked, this, [this, &f](bool checked) {
    if (!mirroring_) f.chkKeepAspectClick(checked);
  });
  onePass_ = new QCheckBox(Q(f.chkOnePass.Caption));
  Register(f.chkOnePass, onePass_);
  connect(onePass_, &QCheckBox::clicked, this, [this, &f](bool checked) {
    if (!mirroring_) f.chkOnePassClick(checked);
  });
  grid->addWidget(keepAspect_, 2, 4, 1, 2);
  // Below the keep-aspect box: beside it the window would have to grow.
  grid->addWidget(onePass_, 3, 4, 1, 2);

  // What the merge will write, and the way back to the output type's own
  // settings when earlier choices decide it.
  QHBoxLayout *summaryLayout;
  QWidget *summaryRow = NewRow(summaryLayout);
  summary_ = MakeLabel(f.lblOutputSummary);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summaryLayout->addWidget(summary_, 1);
  restoreDefaults_ = new TLinkLabel(Q(f.lnkRestoreDefaults.Caption));
  Register(f.lnkRestoreDefaults, restoreDefaults_);
  // TLinkLabel shows an anchor only while it is enabled, so linkActivated cannot fire while the
  // model has the link disabled.
  connect(restoreDefaults_, &QLabel::linkActivated, this,
          Forward([&f] { f.lnkRestoreDefaultsClick(); }));
  summaryLayout->addWidget(restoreDefaults_, 0, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(summaryRow, 4, 0, 1, 6);
  // The odd columns hold the combo boxes, so only they widen with the window, while the labels
  // keep their width.
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  return group;
}

QWidget *TMainWindowView::BuildOutputFolder() {
  TForm1 &f = form_;
  QHBoxLayout *layout;
  QWidget *row = NewRow(layout);
  layout->addWidget(MakeLabel(f.lblOutputFolder));
  folderEdit_ = new QLineEdit;
  Register(f.suiEdit1, folderEdit_);
  folderEdit_->setToolTip("输入文件夹后按回车，或点击“浏览...”选择");
  connect(folderEdit_, &QLineEdit::editingFinished, this, Forward([this] {
            // The question about a missing folder takes the focus away, which
            // finishes the editing once more: that one is the same folder.
            if (takingFolder_) return;
            takingFolder_ = true;
            form_.suiEdit1Exit(folderEdit_->text().toStdString());
            takingFolder_ = false;
            // The field shows the folder in use now, typed or not.
            mirroredFolder_.clear();
            Refresh();
          }));
  layout->addWidget(folderEdit_, 1);
  layout->addWidget(MakeButton(f.suiButton3, [&f] { f.suiButton3Click(); }));
  layout->addWidget(MakeButton(f.suiButton11, [&f] { f.suiButton11Click(); }));
  return row;
}

QWidget *TMainWindowView::BuildMergeBar() {
  TForm1 &f = form_;
  QHBoxLayout *layout;
  QWidget *row = NewRow(layout);
  mergeLabel_ = MakeLabel(f.Label8);
  layout->addWidget(mergeLabel_);
  mergeBar_ = new QProgressBar;
  Register(f.suiProgressBar1, mergeBar_);
  layout->addWidget(mergeBar_, 1);
  layout->addSpacing(12);
  layout->addWidget(MakeLabel(f.lblAfterMerge));
  layout->addWidget(
      MakeComboBox(f.suiComboBox1, [&f](int i) { f.SelectItem(f.suiComboBox1, i); }));
  return row;
}

QWidget *TMainWindowView::BuildHiddenControls() {
  TForm1 &f = form_;
  auto *hidden = new QWidget;
  hidden->setObjectName("HiddenControls");
  // The container is hidden once and never registered, so no mirror shows it, whatever its
  // children's Visible flags say.
  hidden->hide();
  auto *layout = new QVBoxLayout(hidden);
  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  Register(f.mmoLog, log_);
  layout->addWidget(log_);
  threadMode_ = new QCheckBox(Q(f.chkThreadMode.Caption));
  Register(f.chkThreadMode, threadMode_);
  layout->addWidget(threadMode_);
  for (auto [label, box] : {std::pair{&f.lblFileExists, &f.suiComboBox4},
                            std::pair{&f.lblConcurrency, &f.suiComboBox3},
                            std::pair{&f.lblPriority, &f.suiComboBox2}}) {
    layout->addWidget(MakeLabel(*label));
    layout->addWidget(MakeComboBox(*box, [&f, box = box](int i) { f.SelectItem(*box, i); }));
  }
  auto *levels = new QGroupBox(Q(f.grpLogLevel.Caption));
  Register(f.grpLogLevel, levels);
  auto *levelLayout = new QVBoxLayout(levels);
  // One radio button per item, in the group's order; MirrorTexts checks the one at ItemIndex.
  for (const std::string &item : f.grpLogLevel.Items) {
    logLevels_.push_back(new QRadioButton(Q(item)));
    levelLayout->addWidget(logLevels_.back());
  }
  layout->addWidget(levels);
  layout->addWidget(MakeButton(f.btnStart, [&f] { f.btnStartClick(); }));
  layout->addWidget(MakeButton(f.btnPause, [&f] { f.btnPauseClick(); }));
  layout->addWidget(MakeButton(f.btnStop, [&f] { f.btnStopClick(); }));
  // Routine buttons get no click handler; only their availability and visibility are mirrored.
  for (TButtonState &routine : f.RoutineButtons) layout->addWidget(MakeButton(routine, nullptr));
  return hidden;
}

// ---- Input that is not a click -------------------------------------------------

bool TMainWindowView::eventFilter(QObject *watched, QEvent *event) {
  // Only tool buttons install this filter here, so the object name is a control's name, which the
  // model turns into the hint that hint_ shows.
  if (event->type() == QEvent::Enter) form_.ShowHintOf(watched->objectName().toStdString());
  if (event->type() == QEvent::Leave) form_.ClearHint();
  // A new skin gives the button new text colours: its picture follows them.
  if (event->type() == QEvent::PaletteChange)
    if (auto *button = qobject_cast<QToolButton *>(watched)) PaintToolIcon(button);
  // Passed on, so the filter only watches and never swallows an event.
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindowView::PaintToolIcon(QToolButton *button) {
  const std::string name = button->objectName().toStdString();
  // Buttons without a drawn icon keep their text only.
  if (!HasToolIcon(name)) return;
  const QPalette &palette = button->palette();
  const QPalette::ColorRole role = button->foregroundRole();
  // Both the active and the disabled text colours are passed, so the picture greys out with the
  // text when the button is disabled.
  button->setIcon(ToolIcon(name, palette.color(QPalette::Active, role),
                           palette.color(QPalette::Disabled, role), kToolIconSize));
}

void TMainWindowView::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // Shown by the program, not restored by the desktop.
  if (!event->spontaneous()) form_.FormShow();
}

void TMainWindowView::closeEvent(QCloseEvent *event) {
  // A refused query keeps the window open and skips FormClose.
  if (!form_.FormCloseQuery()) {
    event->ignore();
    return;
  }
  form_.FormClose();
  QMainWindow::closeEvent(event);
}

// ---- Mirroring -------------------------------------------------------------------

void TMainWindowView::Refresh() { refresh_->Now(); }

void TMainWindowView::Mirror() {
  // Set for the whole copy, so every signal the widget setters raise is dropped by Forward and by
  // the guarded lambdas.
  mirroring_ = true;
  skinView_.Mirror(*this, form_.Skin);
  setWindowTitle(Q(form_.Caption));
  MirrorAvailability();
  MirrorJobList();
  MirrorComboBoxes();
  MirrorTexts();
  mirroring_ = false;
}

void TMainWindowView::MirrorAvailability() {
  // Walks the model's controls, skipping any that has no registered mirror.
  for (TControl *control : form_.Controls()) {
    const auto found = mirrors_.find(control->Name);
    if (found == mirrors_.end()) continue;
    const TMirror &mirror = found->second;
    // A control with an action is shown, hidden and enabled through that action, which also covers
    // the toolbar button or menu entry it stands for.
    if (mirror.Action) {
      mirror.Action->setVisible(control->Visible);
      mirror.Action->setEnabled(control->Enabled);
    } else if (mirror.Widget) {
      mirror.Widget->setVisible(control->Visible);
    }
    // Inert widgets keep the disabled state that MakeInertButton gave them. A toolbar button has
    // both an action and a widget, so both get the model's Enabled flag.
    if (mirror.Widget && !mirror.Inert) mirror.Widget->setEnabled(control->Enabled);
  }
}

void TMainWindowView::MirrorJobList() {
  const TListViewState &state = form_.AdvListView1;
  // Extra items are taken from the end and deleted by the temporary unique_ptr; missing ones are
  // appended. Items are reused by position.
  while (list_->topLevelItemCount() > state.RowCount())
    std::unique_ptr<QTreeWidgetItem>(list_->takeTopLevelItem(list_->topLevelItemCount() - 1));
  while (list_->topLevelItemCount() < state.RowCount()) new QTreeWidgetItem(list_);

  for (int r = 0; r < state.RowCount(); ++r) {
    const TListRow &row = state.Rows[r];
    QTreeWidgetItem *item = list_->topLevelItem(r);
    for (int c = 0; c < static_cast<int>(row.Columns.size()); ++c) {
      // The progress cell gets only its value under kProgressRole for the delegate; its text is
      // never set.
      if (c == state.ProgressColumn) {
        item->setData(c, kProgressRole, row.Progress);
        continue;
      }
      const QString text = Q(row.Columns[c]);
      // Compared first, so an unchanged cell raises no change signal and is not redrawn.
      if (item->text(c) != text) item->setText(c, text);
    }
    // The source's line of the plan on every cell, after what went wrong
    // with it; the file's whole path above them on the file's cell, whose
    // text may be cut short.
    QStringList lines;
    // Problem comes before Hint, and empty lines are skipped. For example, a problem "x" with an
    // empty hint gives "x", and the source cell's tip is then its text, a newline and "x".
    for (const std::string *line : {&row.Problem, &row.Hint})
      if (!line->empty()) lines << Q(*line);
    const QString hint = lines.join('\n');
    for (int c = 0; c < static_cast<int>(row.Columns.size()); ++c) {
      QString tip = hint;
      if (c == kColSource)
        tip = Q(row.Columns[kColSource]) + (hint.isEmpty() ? QString() : "\n" + hint);
      if (item->toolTip(c) != tip) item->setToolTip(c, tip);
    }
    // A source that failed is marked in its state's cell.
    const bool failed = !row.Problem.empty();
    // The flag stored on the item remembers the icon's state, so the icon is replaced only when
    // the failure flips.
    if (item->data(kColStatus, kFailedRole).toBool() != failed) {
      item->setData(kColStatus, kFailedRole, failed);
      item->setIcon(kColStatus, failed ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    }
  }

  QItemSelectionModel *selection = list_->selectionModel();
  const auto rowIndex = [this](int row) { return list_->model()->index(row, 0); };
  // Selection and current row are written on every mirror, and an invalid row clears them.
  // NoUpdate moves the current index without touching the selection.
  if (state.ValidRow(state.Selected))
    selection->select(rowIndex(state.Selected),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  else
    selection->clearSelection();
  selection->setCurrentIndex(state.ValidRow(state.Focused) ? rowIndex(state.Focused)
                                                           : QModelIndex(),
                             QItemSelectionModel::NoUpdate);
  // A changed count means the model asked for focus since the last mirror. Focus is taken once per
  // request, not on every mirror.
  if (state.FocusRequests != servedFocusRequests_) {
    servedFocusRequests_ = state.FocusRequests;
    list_->setFocus();
  }
}

void TMainWindowView::MirrorComboBoxes() {
  for (const auto &[box, state] : comboBoxes_) MirrorComboBox(*box, *state);
}

void TMainWindowView::MirrorTexts() {
  // Text the user is typing stays until the model's folder changes.
  if (form_.suiEdit1.Text != mirroredFolder_ || !folderEdit_->hasFocus()) {
    mirroredFolder_ = form_.suiEdit1.Text;
    if (folderEdit_->text() != Q(mirroredFolder_)) folderEdit_->setText(Q(mirroredFolder_));
  }
  folderEdit_->setReadOnly(form_.suiEdit1.ReadOnly);
  mergeLabel_->setText(Q(form_.Label8.Caption));
  const TProgressBarState &bar = form_.suiProgressBar1;
  mergeBar_->setRange(bar.Min, bar.Max);
  mergeBar_->setValue(bar.Position);
  mergeBar_->setTextVisible(bar.ShowCaption);
  statusText_->setText(Q(form_.suiStatusBar2.SimpleText));
  hint_->setText(Q(form_.StatusHint));
  summary_->setText(Q(form_.lblOutputSummary.Caption));
  mergePlan_->setText(Q(form_.lblMergePlan.Caption));
  restoreDefaults_->setVisible(form_.lnkRestoreDefaults.Visible);
  restoreDefaults_->setEnabled(form_.lnkRestoreDefaults.Enabled);
  // Sorting is a move of rows: available while "上移" is.
  for (TButtonState *entry : {&form_.mnuSortByName, &form_.mnuSortByTime})
    mirrors_[entry->Name].Action->setEnabled(form_.Button10.Visible);
  threadMode_->setChecked(form_.chkThreadMode.Checked);
  keepAspect_->setChecked(form_.chkKeepAspect.Checked);
  onePass_->setChecked(form_.chkOnePass.Checked);
  // An ItemIndex outside the buttons' range leaves every button unchecked.
  for (int i = 0; i < static_cast<int>(logLevels_.size()); ++i)
    logLevels_[i]->setChecked(i == form_.grpLogLevel.ItemIndex);

  const std::vector<std::string> &lines = form_.mmoLog.Lines;
  if (form_.mmoLog.Clears != mirroredLogClears_ || lines.size() < mirroredLogLines_) {
    log_->clear();
    mirroredLogLines_ = 0;
    mirroredLogClears_ = form_.mmoLog.Clears;
  }
  for (; mirroredLogLines_ < lines.size(); ++mirroredLogLines_)
    log_->appendPlainText(Q(lines[mirroredLogLines_]));
}

}  // namespace velmora
