#include "ui/QtApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <memory>

#include "app/Application.h"

namespace velmora {

TQtApplication::TQtApplication(int &argc, char **argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromStdString(TApplication::Instance().Title));
  if (QStyle *fusion = QStyleFactory::create("Fusion")) setStyle(fusion);
  InstallChineseTranslation();
}

void TQtApplication::InstallChineseTranslation() {
  // The interface is Chinese whatever the system's locale: Qt's own texts
  // (file and folder dialogs, standard buttons) follow it.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // The application owns the translator once it is installed.
  auto translator = std::make_unique<QTranslator>(this);
  if (translator->load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(translator.release());
}

bool TQtApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    TApplication::Instance().HandleException(std::current_exception());
    return false;
  }
}

}  // namespace velmora
