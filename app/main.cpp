#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/text_encoding.h"
#include "form/form1_description.h"
#include "window/form1.h"
#include "window/open_with.h"
#include "window/program_locale.h"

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

void Print(std::FILE* stream, std::u16string_view text) {
  std::string bytes = bytally::ToUtf8(text);
  std::fprintf(stream, "%s\n", bytes.c_str());
}

// Qt ends the program with an abort where its platform finds no display:
// only the X11 and Wayland platforms need one (offscreen and the others do not).
bool NoDisplayToOpen() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string_view asked = platform ? platform : "";
  bool needsDisplay = asked.empty() || asked.starts_with("xcb") || asked.starts_with("wayland");
  return needsDisplay && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before any window or display: a terminal or a script asked.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      Print(stdout, bytally::form1::kCommandLineHelp);
      return 0;
    }
    if (arg == "--version") {
      std::printf("bytally %s\n", BYTALLY_VERSION);
      return 0;
    }
  }
  if (NoDisplayToOpen()) {
    std::fputs("bytally: ", stderr);
    Print(stderr, bytally::form1::kNoDisplay);
    return 1;
  }
  QApplication app(argc, argv);
  QLocale::setDefault(bytally::ProgramLocale());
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
