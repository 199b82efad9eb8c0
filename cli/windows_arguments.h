#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How bytally-sum reads its arguments on Windows, before its own options:
// "/" with one letter or "?" and nothing else is an option ("/?" the help),
// a longer "/" argument is a path, and after "--" every argument is a path.
namespace bytally {

// Whether an argument is written as a Windows option: "/?", "/x".
[[nodiscard]] bool IsSlashOption(std::u16string_view arg);

// The first "/" option before "--" that bytally-sum does not know (any but "/?").
[[nodiscard]] std::optional<std::u16string> UnknownSlashOption(const std::vector<std::u16string>& args);

// Whether an argument is a path whose wildcards ("*", "?") are to be
// expanded: not an option (unless it comes after "--"), with a wildcard
// after any "\\?\" prefix, whose "?" is none.
[[nodiscard]] bool IsWildcardPath(std::u16string_view arg, bool afterDashes);

}  // namespace bytally
