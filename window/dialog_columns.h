#pragma once

#include <QIdentityProxyModel>
#include <QSize>

class QFileDialog;
class QWidget;

namespace bytally {

// The file dialog's size and date columns in the program's locale ("3 字节",
// "2026/12/22 11:55"): Qt's file model writes them in the system's.
class ProgramLocaleColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// Size, type and date columns as wide as their widest entry, the name
// column taking the room left; the view scrolls where the dialog is narrower.
void SizeColumnsToContents(QFileDialog& dialog);

// wanted, made smaller where the screen under owner has less room for it
// and its frame.
QSize FittedDialogSize(QSize wanted, const QWidget* owner);

}  // namespace bytally
