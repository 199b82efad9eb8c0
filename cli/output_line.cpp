#include "cli/output_line.h"

#include <cerrno>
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

namespace {

#ifdef _WIN32
constexpr bool kEscapeBackslash = false;
#else
constexpr bool kEscapeBackslash = true;
#endif

// C0 controls and DEL; and the C1 controls, which reach a terminal as
// UTF-8 (0xC2 0x80 to 0xC2 0x9F), are escaped byte by byte.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool StartsC1(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) == 0xC2 && at + 1 < bytes.size() &&
         static_cast<unsigned char>(bytes[at + 1]) >= 0x80 && static_cast<unsigned char>(bytes[at + 1]) <= 0x9F;
}

bool NeedsEscape(std::string_view bytes, bool backslash) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (IsControl(c) || (backslash && c == '\\') || StartsC1(bytes, i)) return true;
  }
  return false;
}

void AppendOctal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (kEscapeBackslash && c == '\\') {
      out += "\\\\";
    } else if (IsControl(c)) {
      AppendOctal(out, c);
    } else if (StartsC1(bytes, i)) {
      AppendOctal(out, c);
      AppendOctal(out, static_cast<unsigned char>(bytes[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool pipeClosed = false;

}  // namespace

OutputName NameOnLine(std::u16string_view name) {
  std::string bytes = OutputText(name);
  if (!NeedsEscape(bytes, kEscapeBackslash)) return OutputName{false, std::move(bytes)};
  return OutputName{true, Escaped(bytes)};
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
  // A message is read, not parsed: a backslash alone stays as it is.
  std::string name = OutputText(subject);
  if (NeedsEscape(name, false)) name = Escaped(name);
  std::fprintf(stderr, "bytally-sum: %s: %s\n", name.c_str(), OutputText(reason).c_str());
}

bool PrintLine(const std::string& line) {
  if (pipeClosed) return false;
  if (std::fputs(line.c_str(), stdout) >= 0 || errno != EPIPE) return true;
  pipeClosed = true;
  return false;
}

bool OutputPipeClosed() { return pipeClosed; }

}  // namespace bytally
