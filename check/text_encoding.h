#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bytally {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// The 8-bit text of a report file: the ANSI code page on Windows, where a
// character the code page cannot hold becomes "?"; UTF-8 elsewhere, the
// encoding of file names there. Nothing when the system cannot convert it.
std::optional<std::string> ToReportEncoding(std::u16string_view text);

#ifdef _WIN32
// The same in the Windows code page given: 936, or 65001 (UTF-8), where no
// character is lost.
std::optional<std::string> ToCodePage(std::u16string_view text, unsigned codePage);
#endif

}  // namespace bytally
