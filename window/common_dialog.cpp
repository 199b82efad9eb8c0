#include "window/common_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace bytally {
namespace {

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

void CommonDialog::Show(bool save) {
  QFileDialog dialog(owner_);
  dialog.setNameFilters(NameFilters(Filter));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The record is appended; asking to "replace" the file would mislead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!lastFolder_.isEmpty()) dialog.setDirectory(lastFolder_);
  dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  FileName = dialog.selectedFiles().constFirst();
  lastFolder_ = QFileInfo(FileName).absolutePath();
}

}  // namespace bytally
