#include "check/file_to_open.h"

namespace bytally {

std::u16string FileToOpen(std::span<const std::u16string> arguments) {
  bool optionsEnded = false;
  for (const std::u16string& argument : arguments) {
    if (!optionsEnded && argument == u"--") {
      optionsEnded = true;
      continue;
    }
    if (argument.empty() || (!optionsEnded && argument.front() == u'-')) continue;
    return argument;
  }
  return {};
}

}  // namespace bytally
