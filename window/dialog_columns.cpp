#include "window/dialog_columns.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include "window/program_locale.h"

namespace bytally {
namespace {

// The columns of Qt's file model.
enum Column { kName = 0, kSize = 1, kType = 2, kDate = 3 };

// Room for the title bar and borders a window manager adds around the dialog.
constexpr QSize kFrameAllowance{16, 48};

}  // namespace

QVariant ProgramLocaleColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr || (index.column() != kSize && index.column() != kDate)) {
    return QIdentityProxyModel::data(index, role);
  }
  const QModelIndex source = mapToSource(index);
  if (index.column() == kSize) {
    // Folders have no size, as in Qt's own column.
    return files->isDir(source) ? QString() : ProgramLocale().formattedDataSize(files->size(source));
  }
  return ProgramLocale().toString(files->lastModified(source), QLocale::ShortFormat);
}

void SizeColumnsToContents(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (int column : {kSize, kType, kDate}) header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QSize FittedDialogSize(QSize wanted, const QWidget* owner) {
  const QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
  if (screen == nullptr) return wanted;
  return wanted.boundedTo(screen->availableGeometry().size() - kFrameAllowance);
}

}  // namespace bytally
