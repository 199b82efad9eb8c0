#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include "window/form1.h"
#include "window/open_with.h"

namespace {

// Qt's own texts (确定, 取消, 打开, 保存) from the system's Qt, or from a
// translations folder deployed beside the program.
void LoadQtChineseTranslation(QApplication& app, QTranslator& translator) {
  const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
  for (const QString& folder : folders) {
    if (translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      app.installTranslator(&translator);
      return;
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QTranslator translator;
  LoadQtChineseTranslation(app, translator);

  bytally::Form1 form;
  // First placed in the middle of the screen the program starts on.
  form.move(form.screen()->availableGeometry().center() - form.rect().center());
  form.show();
  // "Open with" from a file manager: the file is checked once the window is up.
  if (QString path = bytally::FileToOpen(QCoreApplication::arguments()); !path.isEmpty()) form.OpenWith(path);
  return app.exec();
}
