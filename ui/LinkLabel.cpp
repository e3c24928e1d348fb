#include "ui/LinkLabel.h"

#include <QApplication>
#include <QEvent>

namespace velmora {

TLinkLabel::TLinkLabel(const QString &caption, QWidget *parent)
    : QLabel(parent), caption_(caption) {
  // The style sheets style links through this property.
  setProperty("link", true);
  setTextFormat(Qt::RichText);
  ShowCaption();
}

void TLinkLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      ShowCaption();
      break;
    default:
      break;
  }
}

bool TLinkLabel::Styled() const {
  if (!qApp->styleSheet().isEmpty()) return true;
  for (const QWidget *widget = this; widget; widget = widget->parentWidget())
    if (!widget->styleSheet().isEmpty()) return true;
  return false;
}

void TLinkLabel::ShowCaption() {
  // A rich-text link takes the palette's link colour, which no style sheet
  // sets: under a sheet it is given the label's own text colour, which the
  // sheet does; without one the palette's link colour stays.
  const QColor colour = palette().color(Styled() ? QPalette::WindowText : QPalette::Link);
  const QString text =
      isEnabled() ? QString("<a href=\"#\" style=\"color: %1; text-decoration: underline;\">%2</a>")
                        .arg(colour.name(), caption_.toHtmlEscaped())
                  : caption_.toHtmlEscaped();
  if (text == shown_) return;
  shown_ = text;
  setText(text);
}

}  // namespace velmora
