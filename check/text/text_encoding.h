#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bytally {

// The UTF-8 byte-order mark an editor (Notepad) may save before a text's
// first line: read past at the start of a report, a list or an image.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
// The same with the characters around those bytes written by characters (into
// another character set); the bytes stay as they are.
std::string ToPosixNameWith(std::u16string_view text,
                            const std::function<std::string(std::u16string_view)>& characters);

}  // namespace bytally
