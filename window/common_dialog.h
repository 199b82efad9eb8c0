#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace bytally {

// The one file-dialog object of the window, serving both the open and the
// save dialog. Set Filter ("description|pattern|..."), show a dialog, then
// read FileName: the full path chosen. A cancelled dialog leaves FileName as
// it was, so the caller empties it after every answer.
class CommonDialog {
 public:
  explicit CommonDialog(QWidget* owner) : owner_(owner) {}

  QString Filter;
  QString FileName;

  void ShowOpen();
  void ShowSave();

  // The Qt name filters for a "|"-separated filter list; the text the user
  // sees stays the description as given.
  static QStringList NameFilters(const QString& filter);

 private:
  void Show(bool save);

  QWidget* owner_;
  QString lastFolder_;
};

}  // namespace bytally
