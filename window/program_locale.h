#pragma once

#include <QLocale>

namespace bytally {

// The program speaks Chinese (PRC), whatever the desktop's locale: Qt's own
// texts, sizes and dates follow it.
inline QLocale ProgramLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

}  // namespace bytally
