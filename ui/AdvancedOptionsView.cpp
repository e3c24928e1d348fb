/*
 * Builds the dialog for a TForm8 model: six label and combo box rows, a column of three effect
 * check boxes, and the "确定" and cancel buttons. Each widget is listed in controls_ with its model
 * state, and combo boxes and check boxes also in boxes_ and checks_. What the user does goes to
 * form_ (SelectItem, SetChecked, the click handlers). The model's change listener calls Refresh,
 * which copies captions, items, checks, enabled and visible flags and the window's visibility back
 * into the widgets. The destructor removes the listener so the model never calls into a destroyed
 * view.
 */
#include "ui/AdvancedOptionsView.h"

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ComboBoxMirror.h"

namespace velmora {

namespace {

QString Q(const std::string &text) { return QString::fromStdString(text); }

// Wide enough for the longest encoder entry ("H264/AVC高清视频压缩器").
constexpr int kBoxCharacters = 22;

}  // namespace

TAdvancedOptionsView::TAdvancedOptionsView(TForm8 &form, QWidget *parent)
    : QDialog(parent), form_(form) {
  setObjectName("TForm8");
  setWindowModality(Qt::ApplicationModal);
  TForm8 &f = form_;

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  // Each pair becomes one grid row in this order, with the label in column 0 and its combo box in
  // column 1.
  const std::pair<TLabelState *, TComboBoxState *> rows[] = {
      {&f.lblVideoEncoder, &f.suiComboBox1}, {&f.lblAudioEncoder, &f.suiComboBox5},
      {&f.lblBitRate, &f.suiComboBox6},      {&f.lblSampleRate, &f.suiComboBox7},
      {&f.lblChannels, &f.suiComboBox10},    {&f.lblVolume, &f.suiComboBox9},
  };
  int row = 0;
  for (const auto &[label, box] : rows) {
    auto *text = new QLabel(Q(label->Caption));
    text->setObjectName(Q(label->Name));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Listed so that Refresh applies the label's Enabled and Visible flags as well.
    controls_.emplace_back(text, label);
    grid->addWidget(text, row, 0);
    grid->addWidget(MakeComboBox(*box), row, 1);
    ++row;
  }
  auto *effectsLabel = new QLabel(Q(f.lblEffects.Caption));
  effectsLabel->setObjectName(Q(f.lblEffects.Name));
  // Aligned to the top so the label stands beside the first check box, not the middle of the
  // three.
  effectsLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  controls_.emplace_back(effectsLabel, &f.lblEffects);
  grid->addWidget(effectsLabel, row, 0);
  auto *effects = new QVBoxLayout;
  effects->setSpacing(4);
  for (TCheckBoxState *check : {&f.suiCheckBox2, &f.suiCheckBox3, &f.suiCheckBox4})
    effects->addWidget(MakeCheckBox(*check));
  grid->addLayout(effects, row, 1);

  auto *group = new QGroupBox;
  group->setLayout(grid);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // No handler is bound here; the lambda below makes the click so it can wrap the model's call in
  // a wait cursor.
  QPushButton *ok = MakeButton(f.suiButton1, nullptr);
  // "确定" tries the choice with the codec libraries first, which takes a moment.
  connect(ok, &QPushButton::clicked, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form_.suiButton1Click();
    QApplication::restoreOverrideCursor();
  });
  ok->setDefault(true);
  buttons->addWidget(ok);
  QPushButton *cancel = MakeButton(f.suiButton2, &TForm8::suiButton2Click);
  // Enter is "确定" whichever button had the focus.
  cancel->setAutoDefault(false);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // The dialog keeps its layout's size hint and cannot be resized, so rows that Refresh hides or
  // shows shrink or grow it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Set before the first Refresh so that every later model change reaches this view.
  form_.SetChangeListener([this] { Refresh(); });
  Refresh();
}

TAdvancedOptionsView::~TAdvancedOptionsView() { form_.SetChangeListener(nullptr); }

// Escape and the close button go through the model's cancel handler instead of closing the dialog;
// the window hides only when Refresh finds form_.Visible false.
void TAdvancedOptionsView::reject() { form_.suiButton2Click(); }

QComboBox *TAdvancedOptionsView::MakeComboBox(TComboBoxState &state) {
  auto *box = new QComboBox;
  box->setObjectName(Q(state.Name));
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The width comes from 22 characters, not from the current items, so refilling a box in Refresh
  // does not change the fixed dialog size.
  box->setMinimumContentsLength(kBoxCharacters);
  box->setMaxVisibleItems(12);
  // `state` refers to the model's object, which the lambda keeps using after this call; the
  // mirroring_ check stops changes Refresh makes from going back to the model.
  connect(box, &QComboBox::activated, this, [this, &state](int index) {
    if (!mirroring_) form_.SelectItem(state, index);
  });
  boxes_.emplace_back(box, &state);
  controls_.emplace_back(box, &state);
  return box;
}

QCheckBox *TAdvancedOptionsView::MakeCheckBox(TCheckBoxState &state) {
  auto *check = new QCheckBox(Q(state.Caption));
  check->setObjectName(Q(state.Name));
  // toggled also fires when Refresh calls setChecked, which the mirroring_ check keeps from
  // echoing into form_.
  connect(check, &QCheckBox::toggled, this, [this, &state](bool on) {
    if (!mirroring_) form_.SetChecked(state, on);
  });
  checks_.emplace_back(check, &state);
  controls_.emplace_back(check, &state);
  return check;
}

QPushButton *TAdvancedOptionsView::MakeButton(TButtonState &state, void (TForm8::*click)()) {
  auto *button = new QPushButton(Q(state.Caption));
  button->setObjectName(Q(state.Name));
  if (click) {
    // The handler bound to the model now, so the slot holds no member
    // function pointer of its own.
    std::function<void()> handler = std::bind(click, &form_);
    connect(button, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
  }
  controls_.emplace_back(button, &state);
  return button;
}

void TAdvancedOptionsView::Refresh() {
  // Raised while widgets are written so that their signals are not passed back to form_.
  mirroring_ = true;
  setWindowTitle(Q(form_.Caption));
  for (const auto &[box, state] : boxes_) MirrorComboBox(*box, *state);
  for (const auto &[check, state] : checks_) check->setChecked(state->Checked);
  for (const auto &[widget, control] : controls_) {
    widget->setEnabled(control->Enabled);
    widget->setVisible(control->Visible);
  }
  mirroring_ = false;
  // Visibility comes last, after mirroring_ is cleared, and is set only when it differs from the
  // model's.
  if (form_.Visible != isVisible()) setVisible(form_.Visible);
}

}  // namespace velmora
