/*
 * Sorts entries into folders and files by isDir(), which follows symbolic links, and labels files
 * by suffix.
 */
#include "window/name_only_icons.h"

#include <QFileInfo>

#include "form/form1_description.h"
#include "window/form1_style.h"

namespace bytally {

QIcon NameOnlyIcons::icon(const QFileInfo& info) const { return icon(info.isDir() ? Folder : File); }

QString NameOnlyIcons::type(const QFileInfo& info) const {
  if (info.isDir()) return form1_style::Q(form1::kFolderType);
  // Counts from the last dot: a.tar.gz gives gz.
  QString suffix = info.suffix();
  return suffix.isEmpty() ? form1_style::Q(form1::kFileType) : suffix + u' ' + form1_style::Q(form1::kFileType);
}

}  // namespace bytally
