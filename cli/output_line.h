#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bytally {

// Text as the bytes bytally-sum builds its lines of: a POSIX name's own
// bytes, byte for byte; UTF-8 on Windows, written to a console as UTF-16 and
// elsewhere in the ANSI code page.
std::string OutputText(std::u16string_view text);
// The same bytes read back as text, as from a list of bytally-sum's lines.
std::u16string FromOutputText(std::string_view bytes);
// OutputText undone exactly (UTF-8 on Windows): how an argument handed to
// getopt as OutputText comes back.
std::u16string UndoOutputText(std::string_view bytes);

// A name on an output line. A name with a control character (a line break,
// an escape that would drive the terminal) or, on POSIX, a backslash is
// written with \n, \r, \t, \\ and \ooo (octal) for the other control
// bytes, as coreutils quotes them, and the line gets a leading backslash, as
// the common checksum tools do: no name can split a line, pass for another or
// reach the terminal as a command. Windows names keep their backslashes.
struct OutputName {
  bool Escaped = false;  // the line must start with a backslash
  std::string Bytes;
};
OutputName NameOnLine(std::u16string_view name);

// How output lines end: in LF, or (-z) in NUL, with names then as they are.
enum class LineEnd { Newline, Nul };

// Whether a line is one of `sum` (its BSD sum, the default): "00042     3
// NAME", five decimal digits, then the file's blocks in a column of five or more.
bool IsBsdSumLine(std::string_view line);

// "SUM  NAME\n", the line for each file checked; "SUM *NAME\n" when binary, as sha256sum -b marks it.
std::string SumLine(std::u16string_view shown, std::u16string_view name, LineEnd end = LineEnd::Newline,
                    bool binary = false);

// "TAG (NAME) = SUM\n", the line of a sum by a definition the tag names, as
// "cksum --tag" writes BSD-style lines; a leading backslash when the name is escaped.
std::string TaggedLine(std::string_view tag, std::u16string_view shown, std::u16string_view name,
                       LineEnd end = LineEnd::Newline);

// "NAME:\n", the line before what is said of one file among several.
std::string NameLine(std::u16string_view name, LineEnd end = LineEnd::Newline);

// "NAME: VERDICT\n", the line for each file of a list checked again.
std::string VerdictLine(std::u16string_view name, std::string_view verdict, LineEnd end = LineEnd::Newline);

// The name an escaped line holds, its bytes as OutputText gave them; none
// when the text holds an escape no line of ours has.
std::optional<std::string> UnescapedName(std::string_view escaped);

// "bytally-sum: SUBJECT: REASON" on standard error, on one line whatever the
// subject holds, its control characters escaped as on an output line. Every
// message to standard error first flushes standard output, as coreutils
// does, so that both streams into one log keep their order.
void PrintError(std::u16string_view subject, std::u16string_view reason);

// "bytally-sum: TEXT" on standard error, a message about no one file.
void PrintMessage(std::u16string_view text);
// Text as it is, on standard output (the help) or standard error (the usage after an error).
enum class Stream { Output, Error };
void PrintText(std::u16string_view text, Stream stream = Stream::Output);

// Whether a message to standard error could not be written (a full disk):
// the run then exits 1, its warnings being lost.
bool ErrorLost();

// Whether standard output can carry this name exactly: on Windows output
// redirected to a file or a pipe is in the ANSI code page, as reports are,
// and a name that page can't hold is refused, never printed as another.
bool OutputHolds(std::u16string_view name);

// Writes a line to standard output; false from the first write that failed
// on (a full disk, a closed descriptor, a reader of a pipe that has gone):
// the run then checks nothing more, as no one would read what it found.
bool PrintLine(const std::string& line);
// Whether that happened.
bool OutputGone();
// Hands what was written to standard output on now, for a reader waiting on
// a pipe; a write that fails here counts as for PrintLine.
void FlushOutput();
// Makes sure nothing printed was lost; false when something was, having said
// why on standard error, unless the reader of a pipe had gone (the run then
// ends quietly, as other tools end on SIGPIPE).
bool OutputKept();

}  // namespace bytally
