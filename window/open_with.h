#pragma once

#include <QString>
#include <QStringList>

namespace bytally {

// The file "bytally FILE" asks to check, from the arguments Qt left after its
// own options (the program's name first), as a clean absolute path; empty
// when there is none. Which argument names it is the workflow's rule.
QString FullPathToOpen(const QStringList& arguments);

}  // namespace bytally
