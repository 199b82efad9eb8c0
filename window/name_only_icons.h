#pragma once

#include <QFileIconProvider>

namespace bytally {

// Icons and type names for the file dialog, decided by the name alone: the
// dialog never opens a file to guess its type (reading /proc/kmsg that way
// hung it for good), and the type column speaks Chinese ("文件夹", "bin 文件").
class NameOnlyIcons : public QFileIconProvider {
 public:
  NameOnlyIcons() { setOptions(QAbstractFileIconProvider::DontUseCustomDirectoryIcons); }
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

}  // namespace bytally
