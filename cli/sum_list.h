#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "check/report/report_line_reader.h"
#include "check/os/os_file.h"
#include "check/base/result.h"
#include "check/definition/sum_definition.h"

namespace bytally {

// A sum as a list or a report holds it: a number, the overflow word, or a
// text that is neither (a failure's word, a typo), which no check matches.
struct RecordedSum {
  enum class Kind { Sum, Overflow, Other };
  Kind What = Kind::Other;
  std::uint64_t Value = 0;   // for Sum
  std::u16string Text;       // for Other, as it stands
  SumDefinition Definition;  // what the sum adds up: plain for a report's, a tagged line's own

  // As a message shows it: "1A2B", "0000126A", "溢出", or the text.
  std::u16string Shown() const;
};

// Hex digits of a sum (any case, leading zeros), as a sum list or a report
// holds them; none when they are no 32-bit sum up to kMaxSum (or, for a
// wrapping sum, up to FFFFFFFF).
std::optional<std::uint32_t> ReadHexSum(std::string_view digits, bool wrapped = false);

// The sum of a report's "CHECK SUM= " line, the bytes after the key.
RecordedSum ReadRecordedSum(std::string_view bytes);

// A line of bytally-sum's own output: "SUM  NAME", or "\SUM  NAME" with the
// name escaped; "SUM *NAME" as other tools mark binary reads; or a tagged
// line, "TAG (NAME) = SUM", whose tag names the definition of its sum
// ("BYTALLY", "WRAP", "IMAGE/FILL-FF" and so on). An unmarked name is its
// very bytes (line breaks too, in a list of NUL-ended lines). None for any
// other line, and for a name no file can have: empty, holding a NUL, or an
// escape that means nothing (a lone backslash at its end).
struct SumLineRead {
  RecordedSum Sum;
  std::u16string Name;
};
std::optional<SumLineRead> ReadSumLine(std::string_view line);

// A list's bytes: what was read ahead to tell its kind first, then the rest
// of the file; of a regular file only the length it had when opened (under
// a report's lock, so a record appended meanwhile is left out whole).
class ListSource {
 public:
  explicit ListSource(OsFile& file);

  // The source's next bytes; 0 at its end.
  [[nodiscard]] Result<std::size_t> Read(std::span<unsigned char> buffer);

  // Hands look the list's lines from its start, read ahead (and read again
  // by Read) within a bounded stretch, until look says it has seen enough:
  // true then, false when the stretch or the list ended first.
  [[nodiscard]] Result<bool> LookAhead(LineSplit split, const std::function<bool(const Line&)>& look);

 private:
  [[nodiscard]] Result<std::size_t> ReadFile(std::span<unsigned char> buffer);

  OsFile& file_;
  bool limited_;
  std::uint64_t left_;
  std::string ahead_;
  std::size_t at_ = 0;
};

// How a list is read: a sum list (its lines ending in LF or in NUL), or a
// report. A list whose first line that is neither blank nor a "#" comment is
// a sum line is a sum list at once. Else the stretch read ahead tells: a whole
// record, or a line of a record's shape with no sum line before it, makes a
// report; anything else (stray lines, another tool's list) is a sum list,
// whose lines that are no sum lines count as improperly formatted. With zero,
// a list with a NUL-ended sum line in that stretch is read in NUL-ended
// lines; one with none (written without -z, or a report) by its lines.
struct ListForm {
  bool IsSumList = false;
  LineSplit Split = LineSplit::Newline;
};
[[nodiscard]] Result<ListForm> TellListForm(ListSource& source, bool zero);

// A checksum tool whose lines a sum list may hold by mistake: "md5sum" for
// 32 hex digits and a name, "sha256sum/b3sum" for 64 ("sha256sum" when
// tagged SHA256), their BSD-style lines, and "sum" for the lines of `sum`.
struct OtherTool {
  std::string_view Name;
  std::size_t Digits = 0;  // hex digits of its sums; 0 for `sum`, whose are decimal
};
std::optional<OtherTool> LineOfOtherTool(std::string_view line);

// What a sum list holds next: a sum line, a line that is none (blank lines
// and "#" comments are skipped), or its end.
struct SumListItem {
  enum class Kind { Entry, Improper, End };
  Kind What = Kind::End;
  std::uint64_t Line = 0;              // from 1
  SumLineRead Entry;                   // for Entry
  std::optional<OtherTool> LooksLike;  // for Improper: the tool whose line it is
};

// Reads a sum list as a stream, one line at a time, holding no more than that line.
class SumListReader {
 public:
  SumListReader(ByteSource source, LineSplit split);

  // The next item; a failure of the source ends the reading.
  [[nodiscard]] Result<SumListItem> Next();

 private:
  ReportLineReader lines_;
  Line line_;
  std::uint64_t number_ = 0;
};

}  // namespace bytally
