#include "window/name_only_icons.h"

#include <QFileInfo>

namespace bytally {

QIcon NameOnlyIcons::icon(const QFileInfo& info) const { return icon(info.isDir() ? Folder : File); }

QString NameOnlyIcons::type(const QFileInfo& info) const {
  if (info.isDir()) return QStringLiteral("文件夹");
  QString suffix = info.suffix();
  return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
}

}  // namespace bytally
