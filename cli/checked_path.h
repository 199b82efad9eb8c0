#pragma once

#include <string>

namespace bytally {

// The path a record gives for a file named on the command line: absolute and
// without "." or ".." parts, naming the very file that was summed. Symbolic
// links stay as given, but for one that a ".." follows: the system goes up
// from where that link leads, so the link gives way to its target there.
// Standard input ("-") stays as it is. The working folder is looked up once
// a process, as the program never changes it.
std::u16string CheckedPath(const std::u16string& file);

}  // namespace bytally
