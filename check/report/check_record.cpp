#include "check/report/check_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "check/os/os_file.h"
#include "check/report/report_format.h"
#include "check/report/report_lock.h"
#include "check/text/text_encoding.h"
#include "check/os/report_encoding.h"

namespace bytally {
namespace {

// How much of an existing report is looked at to tell that it is text.
constexpr std::size_t kTextProbe = 4096;

// Lines 2 and 3 in the report's encoding; nothing when the path cannot be put in it.
std::optional<EncodedLines> EncodeLines(const std::u16string& checkedPath, const std::u16string& shownText) {
  std::optional<std::string> path = ToReportEncoding(checkedPath);
  // The shown text is the program's own ("溢出" on a Western code page is "??").
  std::optional<std::string> shown = ToReportEncoding(shownText, Unheld::AsQuestionMark);
  if (!path || !shown) return std::nullopt;
  return EncodedLines{std::move(*path), std::move(*shown)};
}

// What goes before the record in a report of that length, so that the record
// begins on a line of its own: a line ends in LF, as the report reader reads
// it, so a last line that ends in a lone CR gets the LF it lost, and one
// with no line break at all gets CR LF.
// A report whose first 4 KiB hold a NUL is no text file: it gets nothing.
Result<std::string> LeadFor(const OsFile& report, std::uint64_t length) {
  if (length == 0) return std::string();
  std::array<unsigned char, kTextProbe> head{};
  BYTALLY_TRY(read, report.ReadAt(std::span(head).first(std::min<std::uint64_t>(kTextProbe, length)), 0));
  if (std::find(head.begin(), head.begin() + read, '\0') != head.begin() + read) {
    return FileFailure{FailureKind::NotText, 0};
  }
  std::array<unsigned char, 1> last{};
  BYTALLY_TRY(tail, report.ReadAt(last, length - 1));
  if (tail == 1 && last[0] == '\n') return std::string();
  return std::string(tail == 1 && last[0] == '\r' ? std::string_view("\n") : kReportLineEnd);
}

}  // namespace

std::optional<std::string> FormatCheckRecord(const CheckRecord& record) {
  std::optional<EncodedLines> lines = EncodeLines(record.CheckedPath, record.ShownText);
  if (!lines) return std::nullopt;
  return RecordLines(record.SavedAt, *lines);
}

namespace {

// The record's lines, or why it can't go into a report: found before the report is touched.
Result<EncodedLines> LinesFor(const std::u16string& checkedPath, const std::u16string& shownText) {
  // A line break in the path would end line 2 early and let a name write
  // lines of its own: such a record is refused before the report is touched.
  if (checkedPath.find_first_of(u"\r\n") != std::u16string::npos) return FileFailure{FailureKind::NameHasLineBreak, 0};
  // A record the program could never open again to check proves nothing.
  if (!FitsPathLimit(checkedPath)) return FileFailure{FailureKind::PathTooLong, 0};
  // Converted before the report is touched: a name the encoding can't take writes nothing.
  std::optional<EncodedLines> lines = EncodeLines(checkedPath, shownText);
  if (!lines) return FileFailure{FailureKind::NotEncodable, 0};
  return std::move(*lines);
}

// Writes bytes at the end of the locked report of length before, and makes
// them reach the disk when told to; on a failure cuts back what went in. A
// report that can't be cut back may hold part of a record: NotUndone says
// so. Gives the length after.
Result<std::uint64_t> WriteAfter(OsFile& report, std::uint64_t before, const std::string& bytes, RecordSync sync) {
  Done written = report.AppendAll(std::span(bytes.data(), bytes.size()));
  if (written.Ok() && sync == RecordSync::Now) written = report.Flush();
  if (written.Ok()) return before + bytes.size();
  Result<std::uint64_t> after = report.Length();
  bool grown = !after.Ok() || after.Value() != before;
  if (grown && !report.CutTo(before).Ok()) return FileFailure{FailureKind::NotUndone, written.Failure().SystemError};
  return written.Failure();
}

// The report's length without the write a killed holder of its lock left
// cut short at its end: only bytes it announced, and only when they begin as
// it said they would; anything else stays (and the next record begins on a
// line of its own).
std::uint64_t WithoutLeftWrite(OsFile& report, std::uint64_t length, const std::optional<AnnouncedWrite>& left) {
  if (!left || length <= left->At || length >= left->At + left->Length) return length;
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(left->Head.size(), length - left->At)), '\0');
  std::span<unsigned char> into(reinterpret_cast<unsigned char*>(head.data()), head.size());
  Result<std::size_t> read = report.ReadAt(into, left->At);
  if (!read.Ok() || read.Value() != head.size() || !left->Head.starts_with(head)) return length;
  return report.CutTo(left->At).Ok() ? left->At : length;
}

// What goes into the report for one batch, its outcomes kept with it.
struct BatchLines {
  std::vector<std::optional<EncodedLines>> Lines;  // none for an entry refused already
  std::vector<Done>& Outcomes;
  bool Any() const {
    return std::any_of(Lines.begin(), Lines.end(), [](const auto& lines) { return lines.has_value(); });
  }
  void FailAll(const FileFailure& failure) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
      if (Lines[i]) Outcomes[i] = failure;
    }
  }
};

BatchLines EncodeBatch(std::span<const RecordEntry> entries, std::vector<Done>& outcomes) {
  BatchLines batch{std::vector<std::optional<EncodedLines>>(entries.size()), outcomes};
  outcomes.assign(entries.size(), Done{});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Result<EncodedLines> encoded = LinesFor(entries[i].CheckedPath, entries[i].ShownText);
    if (encoded.Ok()) {
      batch.Lines[i] = std::move(encoded.Value());
    } else {
      outcomes[i] = encoded.Failure();
    }
  }
  return batch;
}

// The bytes of the batch's records, dated now; an entry whose file is the
// report itself is refused. Nothing when none is left.
std::string BatchBytes(const OsFile& report, std::span<const RecordEntry> entries, BatchLines& batch) {
  std::optional<FileIdentity> identity = report.Identity();
  // One clock reading, so that a batch at midnight cannot mix days.
  LocalTime now = ReadLocalClock();
  std::string bytes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!batch.Lines[i]) continue;
    // No record goes into a firmware image picked by mistake under "所有类型(*.*)".
    const RecordEntry& entry = entries[i];
    bool same = entry.CheckedIdentity && identity ? *entry.CheckedIdentity == *identity
                                                  : report.IsSameFileAs(entry.CheckedPath);
    if (same) {
      batch.Outcomes[i] = FileFailure{FailureKind::IsTheCheckedFile, 0};
      batch.Lines[i].reset();
      continue;
    }
    bytes += RecordLines(now, *batch.Lines[i]);
  }
  return bytes;
}

}  // namespace

std::optional<FileIdentity> WriteRecords(const std::u16string& reportPath, ReportLock& lock,
                                         std::span<const RecordEntry> entries, std::vector<Done>& outcomes,
                                         RecordSync sync) {
  BatchLines batch = EncodeBatch(entries, outcomes);
  if (!batch.Any()) return std::nullopt;
  Result<OsFile> opened = OsFile::OpenForAppend(reportPath);
  if (!opened.Ok()) {
    batch.FailAll(opened.Failure());
    return std::nullopt;
  }
  OsFile& report = opened.Value();
  // A report this save created goes again when no record went into it: a
  // failed first save leaves no file. Should removing it fail, it stays
  // empty, and the failure to tell is still the first.
  auto failed = [&](const FileFailure& failure) {
    if (failure.Kind != FailureKind::NotUndone) (void)report.RemoveCreated(reportPath);
    batch.FailAll(failure);
    return std::nullopt;
  };
  // The lead and a roll-back go by where the server has the end, which another client may have moved.
  Result<std::uint64_t> length = report.ServerLength();
  if (!length.Ok()) return failed(length.Failure());
  std::uint64_t before = WithoutLeftWrite(report, length.Value(), lock.LeftWrite());
  std::string bytes = BatchBytes(report, entries, batch);
  if (bytes.empty()) return failed(FileFailure{FailureKind::IsTheCheckedFile, 0});
  Result<std::string> lead = LeadFor(report, before);
  if (!lead.Ok()) return failed(lead.Failure());
  bytes.insert(0, lead.Value());
  // Should this writer be killed in the write, the next one cuts off exactly what it wrote.
  (void)lock.Announce(before, bytes);
  Result<std::uint64_t> written = WriteAfter(report, before, bytes, sync);
  if (!written.Ok()) return failed(written.Failure());
  // On a network file system the close is what puts the records on the
  // server, before the lock lets the next writer read the length.
  std::optional<FileIdentity> identity = report.Identity();
  (void)report.Close();
  return identity;
}

namespace {

// How much of a report's end is searched for a record written without a
// lock: the records other clients appended meanwhile, many times over.
constexpr std::uint64_t kMostSearched = 1 << 20;

// Where the record went, written without a lock after the report had the
// length from: at the start of a line after it, other clients' records
// before it perhaps; the system's file position can't tell, as a FUSE or
// network client's appends land where the server has the end.
// RecordDamaged when it is not there whole.
Result<std::uint64_t> FindRecord(const OsFile& report, const std::string& record, std::uint64_t from,
                                 std::uint64_t end) {
  const FileFailure damaged{FailureKind::RecordDamaged, 0};
  // The byte before too: a record begins after a line end or at the start.
  std::uint64_t start = from == 0 ? 0 : from - 1;
  if (end < start || end - start > kMostSearched) return damaged;
  std::string tail(static_cast<std::size_t>(end - start), '\0');
  std::span<unsigned char> into(reinterpret_cast<unsigned char*>(tail.data()), tail.size());
  BYTALLY_TRY(read, report.ReadAt(into, start));
  tail.resize(read);
  for (std::size_t at = tail.find(record); at != std::string::npos; at = tail.find(record, at + 1)) {
    if (start + at == 0 || (at > 0 && tail[at - 1] == '\n')) return start + at;
  }
  return damaged;
}

}  // namespace

Result<AppendedRecord> AppendRecordAlone(const std::u16string& reportPath, const RecordEntry& entry, RecordSync sync) {
  BYTALLY_TRY(lines, LinesFor(entry.CheckedPath, entry.ShownText));
  BYTALLY_TRY(report, OsFile::OpenForAppend(reportPath));
  auto failed = [&](const FileFailure& failure) {
    if (failure.Kind != FailureKind::NotUndone) (void)report.RemoveCreated(reportPath);
    return failure;
  };
  if (report.IsSameFileAs(entry.CheckedPath)) return failed(FileFailure{FailureKind::IsTheCheckedFile, 0});
  Result<std::uint64_t> length = report.ServerLength();
  if (!length.Ok()) return failed(length.Failure());
  Result<std::string> lead = LeadFor(report, length.Value());
  if (!lead.Ok()) return failed(lead.Failure());
  std::string record = RecordLines(ReadLocalClock(), lines);
  std::string bytes = lead.Value() + record;
  // One write where the system has the end now: another client's record
  // between the look and the write moves it, and a lead it made needless
  // is an empty line, no harm.
  Done written = report.AppendAll(std::span(bytes.data(), bytes.size()));
  if (written.Ok() && sync == RecordSync::Now) written = report.Flush();
  if (!written.Ok()) {
    // Other clients may have appended since the look: nothing is cut back
    // that this program can't prove it wrote, and a record that may be in
    // part is said so.
    Result<std::uint64_t> now = report.ServerLength();
    bool grown = !now.Ok() || now.Value() != length.Value();
    return failed(grown ? FileFailure{FailureKind::NotUndone, written.Failure().SystemError} : written.Failure());
  }
  BYTALLY_TRY(end, report.ServerLength());
  BYTALLY_TRY(at, FindRecord(report, record, length.Value(), end));
  std::optional<FileIdentity> identity = report.Identity();
  (void)report.Close();
  return AppendedRecord{at, std::move(record), identity};
}

Done CheckRecordStands(const OsFile& report, const AppendedRecord& record) {
  // The byte before it as well: a record is whole only on a line of its own.
  std::uint64_t start = record.At == 0 ? 0 : record.At - 1;
  std::string now(static_cast<std::size_t>(record.At - start) + record.Bytes.size(), '\0');
  std::span<unsigned char> into(reinterpret_cast<unsigned char*>(now.data()), now.size());
  BYTALLY_TRY(read, report.ReadAt(into, start));
  bool onItsLine = start == record.At || now.front() == '\n';
  if (read != now.size() || !onItsLine || std::string_view(now).substr(record.At - start) != record.Bytes) {
    return FileFailure{FailureKind::RecordDamaged, 0};
  }
  return {};
}

Done SyncReport(const std::u16string& reportPath, const FileIdentity& written) {
  // The records are in the report or nowhere: a report gone meanwhile is not made again, empty.
  Result<OsFile> opened = OsFile::OpenForAppend(reportPath, OsFile::WhenMissing::Fail);
  if (!opened.Ok()) return opened.Failure().Kind == FailureKind::Missing ? Done{} : Done{opened.Failure()};
  std::optional<FileIdentity> now = opened.Value().Identity();
  Done synced = now && *now != written ? Done{} : opened.Value().Flush();
  (void)opened.Value().Close();
  return synced;
}

}  // namespace bytally
