#pragma once

#include <QString>
#include <QStringList>

namespace bytally {

// The file "bytally FILE" asks to check, from the arguments Qt left after its
// own options (the program's name first): the first one that is not an
// option, or the one after "--", as a clean absolute path. Empty when there is none.
QString FileToOpen(const QStringList& arguments);

}  // namespace bytally
