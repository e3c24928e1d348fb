#pragma once
// A link in a window ("恢复默认"): its text in the colour the skin gives
// links (the rule QLabel[link="true"] of the style sheet), underlined, and
// while it is unavailable plain text in the skin's colour of unavailable
// text, so that it never looks clickable when a click would do nothing.
#include <QLabel>
#include <QString>

namespace velmora {

class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(const QString &caption, QWidget *parent = nullptr);

  // The caption shown, as a link or as plain text.
  const QString &Caption() const { return caption_; }

 protected:
  void changeEvent(QEvent *event) override;

 private:
  // The text again, after the state or the colours changed.
  void ShowCaption();
  // A style sheet applies to the label (the skin's, on it or a window above).
  bool Styled() const;

  QString caption_;
  QString shown_;
};

}  // namespace velmora
