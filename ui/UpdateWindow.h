/*
 * Declares a dialog that holds a reference to a TForm6 model, raw pointers to its widgets, a skin
 * view and an owned refresh helper over TFormState.
 */
#pragma once
// The online update window over its form model.
#include <QDialog>
#include <memory>

#include "app/UpdateForm.h"
#include "ui/FormRefresh.h"
#include "ui/Skins.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

class TUpdateWindow : public QDialog {
 public:
  explicit TUpdateWindow(TForm6 &form, QWidget *parent = nullptr);

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

 private:
  void Mirror();

  // Held by reference, so the form must outlive this dialog.
  TForm6 &form_;
  // Widget pointers start null until set.
  QLabel *status_ = nullptr;
  QProgressBar *bar_ = nullptr;
  QPlainTextEdit *messages_ = nullptr;
  QPushButton *check_ = nullptr;
  QPushButton *download_ = nullptr;
  QPushButton *back_ = nullptr;
  TSkinView skinView_;
  // Owned by the dialog and destroyed with it.
  std::unique_ptr<TFormRefresh<TFormState>> refresh_;
};

}  // namespace velmora
