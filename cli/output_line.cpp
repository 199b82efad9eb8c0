#include "cli/output_line.h"

#include <cstdio>

#include "check/text_encoding.h"

namespace bytally {

std::string OutputText(std::u16string_view text) {
#ifdef _WIN32
  return ToUtf8(text);
#else
  return ToPosixName(text);
#endif
}

OutputName NameOnLine(std::u16string_view name) {
  OutputName out{false, OutputText(name)};
#ifndef _WIN32
  if (out.Bytes.find_first_of("\n\r\\") == std::string::npos) return out;
  std::string escaped;
  for (char c : out.Bytes) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  out = OutputName{true, std::move(escaped)};
#endif
  return out;
}

std::string SumLine(std::u16string_view shown, std::u16string_view name) {
  OutputName written = NameOnLine(name);
  std::string line = written.Escaped ? "\\" : "";
  line += OutputText(shown);
  line += "  ";
  line += written.Bytes;
  line += '\n';
  return line;
}

std::string VerdictLine(std::u16string_view name, std::string_view verdict) {
  OutputName written = NameOnLine(name);
  std::string line = written.Escaped ? "\\" : "";
  line += written.Bytes;
  line += ": ";
  line += verdict;
  line += '\n';
  return line;
}

void PrintError(std::u16string_view subject, std::u16string_view reason) {
  // A name with a line break is written escaped here too, so a message stays one line.
  bool breaks = subject.find_first_of(u"\n\r") != std::u16string_view::npos;
  std::string name = breaks ? NameOnLine(subject).Bytes : OutputText(subject);
  std::fprintf(stderr, "bytally-sum: %s: %s\n", name.c_str(), OutputText(reason).c_str());
}

}  // namespace bytally
