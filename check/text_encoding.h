#pragma once

#include <string>
#include <string_view>

namespace bytally {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// The 8-bit text of a report file: the ANSI code page on Windows, where a
// character the code page cannot hold becomes "?"; UTF-8 elsewhere, the
// encoding of file names there.
std::string ToReportEncoding(std::u16string_view text);

}  // namespace bytally
