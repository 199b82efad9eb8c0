#include "cli/output_line.h"

#include <cerrno>
#include <cstdio>

#include "check/os/locale_text.h"
#include "check/text/text_encoding.h"
#include "check/os/report_encoding.h"
#include "check/os/system_error_message.h"
#include "cli/messages.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace bytally {

std::string OutputText(std::u16string_view text) {
#ifdef _WIN32
  return ToUtf8(text);
#else
  return ToPosixName(text);
#endif
}

std::u16string UndoOutputText(std::string_view bytes) {
#ifdef _WIN32
  return FromUtf8(bytes);
#else
  return FromPosixName(bytes);
#endif
}

std::u16string FromOutputText(std::string_view bytes) {
#ifdef _WIN32
  // What a list file holds: the output redirected into it, in the ANSI code page.
  return FromReportEncoding(bytes);
#else
  return FromPosixName(std::string(bytes));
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

// The first failed write of standard output ends the run: its reason, kept
// to be said once at the end; EPIPE (a reader that has gone) is said by no one.
bool outputGone = false;
int goneReason = 0;

// Why the write just made failed; a console's failure sets no errno.
int WriteReason() { return errno != 0 ? errno : EIO; }

void OutputFailed(int reason) {
  if (outputGone) return;
  outputGone = true;
  goneReason = reason;
}

}  // namespace

OutputName NameOnLine(std::u16string_view name) {
  std::string bytes = OutputText(name);
  if (!NeedsEscape(bytes, kEscapeBackslash)) return OutputName{false, std::move(bytes)};
  return OutputName{true, Escaped(bytes)};
}

namespace {

// The name as a line holds it: escaped (and the line marked with a leading
// backslash), or with NUL line ends exactly as it is.
OutputName NameFor(std::u16string_view name, LineEnd end) {
  return end == LineEnd::Nul ? OutputName{false, OutputText(name)} : NameOnLine(name);
}

char EndOf(LineEnd end) { return end == LineEnd::Nul ? '\0' : '\n'; }

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// "00042     3 NAME", a line of `sum` (its BSD sum, the default): five
// decimal digits, then the file's blocks in a column of five or more.
bool IsBsdSumLine(std::string_view line) {
  constexpr std::size_t kDigits = 5;
  constexpr std::size_t kColumn = 5;
  if (line.size() < kDigits + 1 + kColumn + 2 || line[kDigits] != ' ') return false;
  for (std::size_t i = 0; i < kDigits; ++i) {
    if (!IsDecimal(line[i])) return false;
  }
  std::size_t at = kDigits + 1;
  while (at < line.size() && line[at] == ' ') ++at;
  std::size_t blocksFrom = at;
  while (at < line.size() && IsDecimal(line[at])) ++at;
  return at > blocksFrom && at - (kDigits + 1) >= kColumn && at + 1 < line.size() && line[at] == ' ';
}

std::string SumLine(std::u16string_view shown, std::u16string_view name, LineEnd end, bool binary) {
  OutputName written = NameFor(name, end);
  std::string body = OutputText(shown);
  body += binary ? " *" : "  ";
  body += written.Bytes;
  // A sum of five decimal digits before a name that starts with a number
  // reads as a line of `sum`: the escape's mark keeps it a sum line.
  std::string line = written.Escaped || IsBsdSumLine(body) ? "\\" : "";
  line += body;
  line += EndOf(end);
  return line;
}

std::string TaggedLine(std::string_view tag, std::u16string_view shown, std::u16string_view name, LineEnd end) {
  OutputName written = NameFor(name, end);
  std::string line = written.Escaped ? "\\" : "";
  line += tag;
  line += " (";
  line += written.Bytes;
  line += ") = ";
  line += OutputText(shown);
  line += EndOf(end);
  return line;
}

std::string NameLine(std::u16string_view name, LineEnd end) {
  OutputName written = NameFor(name, end);
  return (written.Escaped ? "\\" : "") + written.Bytes + ":" + EndOf(end);
}

std::string VerdictLine(std::u16string_view name, std::string_view verdict, LineEnd end) {
  OutputName written = NameFor(name, end);
  std::string line = written.Escaped ? "\\" : "";
  line += written.Bytes;
  line += ": ";
  line += verdict;
  line += EndOf(end);
  return line;
}

std::optional<std::string> UnescapedName(std::string_view escaped) {
  std::string name;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    // A lone backslash at the end escapes nothing: no line of ours ends so.
    if (c == '\\' && i + 1 == escaped.size() && kEscapeBackslash) return std::nullopt;
    if (c != '\\' || i + 1 == escaped.size()) {
      name += c;
      continue;
    }
    char next = escaped[i + 1];
    auto octal = [&](std::size_t at) { return at < escaped.size() && escaped[at] >= '0' && escaped[at] <= '7'; };
    if (next == 'n' || next == 'r' || next == 't') {
      name += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
      ++i;
    } else if (kEscapeBackslash && next == '\\') {
      name += '\\';
      ++i;
    } else if (octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      name += static_cast<char>((escaped[i + 1] - '0') * 64 + (escaped[i + 2] - '0') * 8 + (escaped[i + 3] - '0'));
      i += 3;
    } else if (kEscapeBackslash) {
      return std::nullopt;  // no line of ours holds it
    } else {
      name += c;  // Windows names keep their backslashes
    }
  }
  return name;
}

namespace {

#ifdef _WIN32
// The console a stream writes to, if it writes to one; looked up once a
// stream, as a process keeps its standard handles.
HANDLE ConsoleOf(std::FILE* stream) {
  auto lookUp = [](DWORD which) -> HANDLE {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
  };
  static const HANDLE output = lookUp(STD_OUTPUT_HANDLE);
  static const HANDLE error = lookUp(STD_ERROR_HANDLE);
  return stream == stderr ? error : output;
}
#endif

// Writes text built by OutputText. On Windows a console gets it as UTF-16,
// with its code page left as the user set it; a file or a pipe gets the
// ANSI code page, the encoding of reports and lists. False when the write failed.
bool WriteText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
  if (HANDLE console = ConsoleOf(stream)) {
    std::u16string wide = FromUtf8(text);
    DWORD written = 0;
    return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  }
  std::string bytes = ToReportEncoding(FromUtf8(text), Unheld::AsQuestionMark).value_or(text);
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
#else
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
#endif
}

bool errorLost = false;

// A message to standard error; one that can't be written makes the run's exit 1.
void WriteError(const std::string& text) {
  if (!WriteText(stderr, text)) errorLost = true;
}

}  // namespace

bool ErrorLost() { return errorLost; }

bool OutputHolds(std::u16string_view name) {
#ifdef _WIN32
  return ConsoleOf(stdout) != nullptr || ToReportEncoding(name).has_value();
#else
  (void)name;
  return true;
#endif
}

void PrintError(std::u16string_view subject, std::u16string_view reason) {
  // The lines before it go first, so that one log of both streams reads in order.
  FlushOutput();
  // A message is read, not parsed: a backslash alone stays as it is.
  std::string name = OutputText(subject);
  if (NeedsEscape(name, false)) name = Escaped(name);
  WriteError("bytally-sum: " + name + ": " + ToLocaleText(reason) + "\n");
}

void PrintMessage(std::u16string_view text) {
  FlushOutput();
  WriteError("bytally-sum: " + ToLocaleText(text) + "\n");
}

void PrintText(std::u16string_view text, Stream stream) {
  if (stream == Stream::Error) {
    FlushOutput();
    WriteError(ToLocaleText(text));
  } else if (!outputGone) {
    errno = 0;
    if (!WriteText(stdout, ToLocaleText(text))) OutputFailed(WriteReason());
  }
}

bool PrintLine(const std::string& line) {
  if (outputGone) return false;
  // Written by length: a NUL line end is part of the line.
  errno = 0;
  if (WriteText(stdout, line)) return true;
  OutputFailed(WriteReason());
  return false;
}

bool OutputGone() { return outputGone; }

void FlushOutput() {
  if (outputGone) return;
  errno = 0;
  if (std::fflush(stdout) != 0) OutputFailed(WriteReason());
}

bool OutputKept() {
  FlushOutput();
  if (!outputGone && std::ferror(stdout)) OutputFailed(WriteReason());
  if (!outputGone) return true;
  // A reader that went away wanted no more: the run ends quietly.
  if (goneReason == EPIPE) return false;
  PrintMessage(Say(messages::kOutputFailed, {SystemErrorMessage(goneReason, UserLanguage())}));
  return false;
}

}  // namespace bytally
