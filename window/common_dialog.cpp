#include "window/common_dialog.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "window/name_only_icons.h"

namespace bytally {
namespace {

constexpr QSize kDialogSize{760, 440};

// On Windows "*.*" lists every file; Qt elsewhere would skip names without a dot.
QString QtPattern(const QString& pattern) { return pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern; }

}  // namespace

QStringList CommonDialog::NameFilters(const QString& filter) {
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // "description (patterns)": Qt shows only the description, since the
    // dialog hides the details part.
    filters << parts[i] + QStringLiteral(" (") + QtPattern(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

void CommonDialog::ShowOpen() { Show(false); }

void CommonDialog::ShowSave() { Show(true); }

// The extension a save adds to a name typed without one, for the entry the
// user picked: "txt" for "txt(*.txt)", none for "所有类型(*.*)".
QString SuffixOfEntry(const QString& nameFilter) {
  static const QRegularExpression single(QStringLiteral("\\(\\*\\.([A-Za-z0-9_]+)\\)$"));
  QRegularExpressionMatch match = single.match(nameFilter);
  return match.hasMatch() ? match.captured(1) : QString();
}

// Qt keeps the last folder of its dialogs in a settings file that every Qt
// program shares, and would start there. The program keeps nothing between
// runs: Qt's settings go to a folder of this run, removed when it ends.
void KeepQtSettingsToThisRun() {
  static QTemporaryDir folder;
  static bool redirected = [] {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, folder.path());
    }
    return true;
  }();
  (void)redirected;
}

void CommonDialog::Show(bool save) {
  KeepQtSettingsToThisRun();
  // Started in a folder of this run's choosing: the last one used, else the
  // current one, never a folder Qt remembered from another program.
  QFileDialog dialog(owner_, QString(), lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_);
  static NameOnlyIcons icons;
  dialog.setIconProvider(&icons);
  dialog.setDirectory(lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_);
  // Wide enough for the name, size, type and date columns to show whole.
  dialog.resize(kDialogSize);
  dialog.setNameFilters(NameFilters(Filter));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The record is appended; asking to "replace" the file would mislead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    auto suffixFor = [&dialog](const QString& entry) { dialog.setDefaultSuffix(SuffixOfEntry(entry)); };
    suffixFor(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixFor);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  FileName = dialog.selectedFiles().constFirst();
  lastFolder_ = QFileInfo(FileName).absolutePath();
}

}  // namespace bytally
