#include "cli/sum_list.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "check/sum/byte_sum.h"
#include "check/base/hex_digits.h"
#include "check/image/image_sum.h"
#include "check/base/check_texts.h"
#include "check/report/report_format.h"
#include "check/report/report_reader.h"
#include "check/sum/sum_kernel.h"
#include "check/sum/sum_text.h"
#include "check/text/text_encoding.h"
#include "check/os/report_encoding.h"
#include "cli/output_line.h"

namespace bytally {
namespace {

// A 32-bit sum has at most this many hex digits.
constexpr std::size_t kMaxHexDigits = 8;
// A list's kind is told within its first stretch: a line of the longest kind and a piece past it.
constexpr std::size_t kAheadLimit = kMaxReportLine + 2 * kReadPiece;

// A tagged line's parts around its name: "TAG (NAME) = SUM".
constexpr std::string_view kTagOpen = " (";
constexpr std::string_view kTagClose = ") = ";

bool Meaningful(std::string_view line) { return !line.empty() && line.front() != '#'; }

std::size_t LeadingHexDigits(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && HexValue(text[digits]) != kNotHex) ++digits;
  return digits;
}

// A line's parts before its name is read: the name still as it stands.
struct LineParts {
  RecordedSum Sum;
  std::string_view Name;
};

// "SUM  NAME" or "SUM *NAME".
std::optional<LineParts> ReadPlainLine(std::string_view line) {
  std::size_t digits = LeadingHexDigits(line);
  std::optional<std::uint32_t> sum = ReadHexSum(line.substr(0, digits));
  if (!sum || line.size() < digits + 3) return std::nullopt;
  if (line[digits] != ' ' || (line[digits + 1] != ' ' && line[digits + 1] != '*')) return std::nullopt;
  return LineParts{RecordedSum{RecordedSum::Kind::Sum, *sum, {}, {}}, line.substr(digits + 2)};
}

// "TAG (NAME) = SUM": the sum is the line's last word, so a name may hold
// ") = " too; the tag names a definition of ours.
std::optional<LineParts> ReadTaggedLine(std::string_view line) {
  std::size_t open = line.find(kTagOpen);
  std::size_t close = line.rfind(kTagClose);
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + kTagOpen.size()) {
    return std::nullopt;
  }
  std::optional<SumDefinition> definition = ReadTag(line.substr(0, open));
  if (!definition) return std::nullopt;
  // The sum in hex digits alone, as bytally-sum writes them, of the definition's width.
  std::string_view digits = line.substr(close + kTagClose.size());
  if (digits.empty() || LeadingHexDigits(digits) != digits.size()) return std::nullopt;
  std::optional<std::uint64_t> sum = ReadGivenSum(*definition, digits);
  if (!sum) return std::nullopt;
  std::string_view name = line.substr(open + kTagOpen.size(), close - open - kTagOpen.size());
  return LineParts{RecordedSum{RecordedSum::Kind::Sum, *sum, {}, *definition}, name};
}

// The common checksum tools by their sums' length in hex digits and their
// BSD-style tags. b3sum writes 64 digits too, in lines alike but for the tag.
struct KnownTool {
  OtherTool Tagged;
  std::string_view Tag;
  std::string_view PlainName;  // the tools that write such lines without a tag
};
constexpr std::array kOtherTools{
    KnownTool{{"md5sum", 32}, "MD5", "md5sum"},          KnownTool{{"sha1sum", 40}, "SHA1", "sha1sum"},
    KnownTool{{"sha224sum", 56}, "SHA224", "sha224sum"}, KnownTool{{"sha256sum", 64}, "SHA256", "sha256sum/b3sum"},
    KnownTool{{"sha384sum", 96}, "SHA384", "sha384sum"}, KnownTool{{"sha512sum", 128}, "SHA512", "sha512sum"},
};

// A record's own lines, its date or its sum, where a sum list has none.
bool RecordShaped(const Line& line) {
  return !line.TooLong && (IsDateLine(line.Bytes) || line.Bytes.starts_with(kSumKey));
}

// Looks past stray lines for what a list is: true for a report.
Result<bool> HoldsRecords(ListSource& source) {
  std::vector<Line> last;  // the newest lines, up to a record's, the oldest first
  bool shaped = false;
  bool record = false;
  auto look = [&](const Line& line) {
    bool first = last.empty();
    if (!line.TooLong && ReadSumLine(line.Bytes)) return true;
    if (last.size() == kRecordLines) last.erase(last.begin());
    last.push_back(line);
    if (first && last.back().Bytes.starts_with(kByteOrderMark)) last.back().Bytes.erase(0, kByteOrderMark.size());
    shaped = shaped || RecordShaped(last.back());
    record = FormsRecord(last);
    return record;
  };
  BYTALLY_TRY(seenEnough, source.LookAhead(LineSplit::Newline, look));
  return record || (shaped && !seenEnough);
}

}  // namespace

std::optional<OtherTool> LineOfOtherTool(std::string_view line) {
  if (line.starts_with('\\')) line.remove_prefix(1);
  std::size_t digits = LeadingHexDigits(line);
  bool plain = line.size() > digits + 2 && line[digits] == ' ' && (line[digits + 1] == ' ' || line[digits + 1] == '*');
  std::size_t open = line.find(kTagOpen);
  std::size_t close = line.rfind(kTagClose);
  bool tagged = open != std::string_view::npos && close != std::string_view::npos && close > open;
  std::string_view tag = tagged ? line.substr(0, open) : std::string_view();
  std::string_view sum = tagged ? line.substr(close + kTagClose.size()) : std::string_view();
  bool tagDigits = LeadingHexDigits(sum) == sum.size();
  for (const KnownTool& tool : kOtherTools) {
    if (plain && digits == tool.Tagged.Digits) return OtherTool{tool.PlainName, tool.Tagged.Digits};
    if (tagged && tagDigits && tag == tool.Tag && sum.size() == tool.Tagged.Digits) return tool.Tagged;
  }
  if (IsBsdSumLine(line)) return OtherTool{"sum", 0};
  return std::nullopt;
}

std::u16string RecordedSum::Shown() const {
  if (What == Kind::Sum) return ShownSum(Definition, Value);
  return What == Kind::Overflow ? std::u16string(texts::kOverflowShown) : Text;
}

std::optional<std::uint32_t> ReadHexSum(std::string_view digits, bool wrapped) {
  std::optional<std::uint32_t> sum = ReadHexNumber(digits, kMaxHexDigits);
  if (!sum || (!wrapped && *sum > static_cast<std::uint32_t>(kMaxSum))) return std::nullopt;
  return sum;
}

RecordedSum ReadRecordedSum(std::string_view bytes) {
  if (std::optional<std::uint32_t> sum = ReadHexSum(bytes)) return RecordedSum{RecordedSum::Kind::Sum, *sum, {}, {}};
  std::u16string text = FromReportEncoding(bytes);
  if (text == texts::kOverflowShown) return RecordedSum{RecordedSum::Kind::Overflow, 0, {}, {}};
  return RecordedSum{RecordedSum::Kind::Other, 0, std::move(text), {}};
}

std::optional<SumLineRead> ReadSumLine(std::string_view line) {
  bool escaped = line.starts_with('\\');
  if (escaped) line.remove_prefix(1);
  // Its sum and blocks would pass for a sum and a name that starts with blanks.
  if (!escaped && IsBsdSumLine(line)) return std::nullopt;
  std::optional<LineParts> read = ReadPlainLine(line);
  if (!read) read = ReadTaggedLine(line);
  if (!read) return std::nullopt;
  std::optional<std::string> bytes = escaped ? UnescapedName(read->Name) : std::string(read->Name);
  // No file has an empty name or one with a NUL in it: a path would end there.
  if (!bytes || bytes->empty() || bytes->find('\0') != std::string::npos) return std::nullopt;
  return SumLineRead{read->Sum, FromOutputText(*bytes)};
}

ListSource::ListSource(OsFile& file)
    : file_(file), limited_(!file.IsStream() && file.LengthAtOpen() > 0), left_(file.LengthAtOpen()) {}

Result<std::size_t> ListSource::Read(std::span<unsigned char> buffer) {
  if (at_ < ahead_.size()) {
    std::size_t n = std::min(buffer.size(), ahead_.size() - at_);
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
    at_ += n;
    if (at_ == ahead_.size()) std::string().swap(ahead_);  // read again: let it go
    return n;
  }
  return ReadFile(buffer);
}

Result<std::size_t> ListSource::ReadFile(std::span<unsigned char> buffer) {
  if (limited_) buffer = buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer.size())));
  Result<std::size_t> read = file_.ReadSome(buffer);
  if (read.Ok() && limited_) left_ -= read.Value();
  return read;
}

Result<bool> ListSource::LookAhead(LineSplit split, const std::function<bool(const Line&)>& look) {
  std::size_t served = 0;
  // Each look reads from the list's start: what was read ahead, then more, kept too.
  ReportLineReader lines(
      [this, &served](std::span<unsigned char> buffer) -> Result<std::size_t> {
        if (served == ahead_.size() && ahead_.size() < kAheadLimit) {
          BYTALLY_TRY(read, ReadFile(buffer));
          ahead_.append(reinterpret_cast<const char*>(buffer.data()), read);
        }
        std::size_t n = std::min(buffer.size(), ahead_.size() - served);
        std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(served), n, buffer.begin());
        served += n;
        return n;
      },
      split);
  Line line;
  while (true) {
    BYTALLY_TRY(read, lines.Next(line));
    if (!read) return false;
    if (look(line)) return true;
  }
}

Result<ListForm> TellListForm(ListSource& source, bool zero) {
  if (zero) {
    // A stray line may stand before the NUL-ended sum lines too.
    BYTALLY_TRY(found, source.LookAhead(LineSplit::Nul, [](const Line& line) {
      return line.Ended && !line.TooLong && ReadSumLine(line.Bytes).has_value();
    }));
    if (found) return ListForm{true, LineSplit::Nul};
  }
  BYTALLY_TRY(report, HoldsRecords(source));
  return ListForm{!report, LineSplit::Newline};
}

SumListReader::SumListReader(ByteSource source, LineSplit split) : lines_(std::move(source), split) {}

Result<SumListItem> SumListReader::Next() {
  while (true) {
    BYTALLY_TRY(read, lines_.Next(line_));
    if (!read) return SumListItem{};
    ++number_;
    if (!line_.TooLong && !Meaningful(line_.Bytes)) continue;
    std::optional<SumLineRead> entry = line_.TooLong ? std::nullopt : ReadSumLine(line_.Bytes);
    if (entry) return SumListItem{SumListItem::Kind::Entry, number_, std::move(*entry), {}};
    std::optional<OtherTool> other = line_.TooLong ? std::nullopt : LineOfOtherTool(line_.Bytes);
    return SumListItem{SumListItem::Kind::Improper, number_, {}, other};
  }
}

}  // namespace bytally
