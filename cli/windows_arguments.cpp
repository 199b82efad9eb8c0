#include "cli/windows_arguments.h"

#include <algorithm>

namespace bytally {
namespace {

constexpr std::u16string_view kEndOfOptions = u"--";
constexpr std::u16string_view kHelp = u"/?";
// A name that the system takes as it is, without the wildcards of its own "?".
constexpr std::u16string_view kVerbatimPrefix = u"\\\\?\\";
constexpr std::size_t kSlashOptionLength = 2;

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

bool IsSlashOption(std::u16string_view arg) {
  return arg.size() == kSlashOptionLength && arg[0] == u'/' && (arg[1] == u'?' || IsAsciiLetter(arg[1]));
}

std::optional<std::u16string> UnknownSlashOption(const std::vector<std::u16string>& args) {
  auto end = std::find(args.begin(), args.end(), kEndOfOptions);
  auto unknown =
      std::find_if(args.begin(), end, [](const std::u16string& arg) { return IsSlashOption(arg) && arg != kHelp; });
  if (unknown == end) return std::nullopt;
  return *unknown;
}

bool IsWildcardPath(std::u16string_view arg, bool afterDashes) {
  if (!afterDashes && ((arg.starts_with(u"-") && arg != u"-") || IsSlashOption(arg))) return false;
  if (arg.starts_with(kVerbatimPrefix)) arg.remove_prefix(kVerbatimPrefix.size());
  return arg.find_first_of(u"*?") != std::u16string_view::npos;
}

}  // namespace bytally
