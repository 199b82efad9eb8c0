#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bytally {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// A POSIX file name's bytes as text, kept byte for byte: UTF-8 where the
// bytes are UTF-8, and each byte that is not (a GBK name unpacked on Linux)
// as one lone surrogate U+DC80..U+DCFF, the convention of several language
// runtimes. ToPosixName gives the very bytes back.
std::u16string FromPosixName(std::string_view bytes);
std::string ToPosixName(std::u16string_view text);

// The 8-bit text of a report file: the ANSI code page on Windows, where a
// character the code page cannot hold becomes "?"; UTF-8 elsewhere, the
// encoding of file names there. Nothing when the system cannot convert it.
std::optional<std::string> ToReportEncoding(std::u16string_view text);

// A report line back as text; on POSIX the bytes of a name come back as they were.
std::u16string FromReportEncoding(std::string_view bytes);

#ifdef _WIN32
// The same in the Windows code page given: 936, or 65001 (UTF-8), where no
// character is lost.
std::optional<std::string> ToCodePage(std::u16string_view text, unsigned codePage);
#endif

}  // namespace bytally
