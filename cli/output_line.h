#pragma once

#include <string>
#include <string_view>

namespace bytally {

// Text as the bytes bytally-sum prints: a POSIX name's own bytes, byte for
// byte; UTF-8 on Windows, whose console is switched to it.
std::string OutputText(std::u16string_view text);

// A name on an output line. On POSIX a name with a line break or a backslash
// is written with \n, \r and \\ and the line gets a leading backslash, as the
// common checksum tools do, so that no name can split a line or pass for
// another. Windows names hold none of them and are written as they are.
struct OutputName {
  bool Escaped = false;  // the line must start with a backslash
  std::string Bytes;
};
OutputName NameOnLine(std::u16string_view name);

// "SUM  NAME\n", the line for each file checked.
std::string SumLine(std::u16string_view shown, std::u16string_view name);

// "NAME: VERDICT\n", the line for each file of a report checked again.
std::string VerdictLine(std::u16string_view name, std::string_view verdict);

// "bytally-sum: SUBJECT: REASON" on standard error, on one line whatever the
// subject holds.
void PrintError(std::u16string_view subject, std::u16string_view reason);

}  // namespace bytally
