#pragma once

#include <span>
#include <string>

namespace bytally {

// The file "bytally FILE" asks to check ("Open with" from a file manager),
// from the arguments after the program's name: the first one that is not an
// option (an argument starting with "-"), or the first after "--". Empty
// text when there is none. The window makes it a full path.
std::u16string FileToOpen(std::span<const std::u16string> arguments);

}  // namespace bytally
