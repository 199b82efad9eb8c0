#include "check/check_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "check/os_file.h"
#include "check/report_format.h"
#include "check/report_lock.h"
#include "check/text_encoding.h"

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

// Writes bytes at the end of the locked report of length before; on a
// failure cuts back what went in. A report that can't be cut back may hold
// part of a record: NotUndone says so. Gives the length after.
Result<std::uint64_t> WriteAfter(OsFile& report, std::uint64_t before, const std::string& bytes, RecordSync sync) {
  Done written = report.AppendAll(std::span(bytes.data(), bytes.size()));
  if (written.Ok() && sync == RecordSync::Now) written = report.Flush();
  if (written.Ok()) return before + bytes.size();
  Result<std::uint64_t> after = report.Length();
  bool grown = !after.Ok() || after.Value() != before;
  if (grown && !report.CutTo(before).Ok()) return FileFailure{FailureKind::NotUndone, written.Failure().SystemError};
  return written.Failure();
}

}  // namespace

Result<OsFile> WriteCheckRecord(const std::u16string& reportPath, const std::u16string& checkedPath,
                                const std::u16string& shownText, RecordSync sync) {
  BYTALLY_TRY(lines, LinesFor(checkedPath, shownText));
  BYTALLY_TRY(report, OsFile::OpenForAppend(reportPath));
  // A report this save created goes again when no record went into it: a
  // failed first save leaves no file. Should removing it fail, it stays
  // empty, and the failure to tell is still the first.
  auto failed = [&](const FileFailure& failure) {
    if (failure.Kind != FailureKind::NotUndone) (void)report.RemoveCreated(reportPath);
    return failure;
  };
  // The lead and a roll-back go by where the server has the end, which another client may have moved.
  Result<std::uint64_t> before = report.ServerLength();
  if (!before.Ok()) return failed(before.Failure());
  // No record goes into a firmware image picked by mistake under "所有类型(*.*)".
  if (report.IsSameFileAs(checkedPath)) return failed(FileFailure{FailureKind::IsTheCheckedFile, 0});
  Result<std::string> lead = LeadFor(report, before.Value());
  if (!lead.Ok()) return failed(lead.Failure());
  // One clock reading dates the whole line, so a save at midnight cannot mix days.
  std::string bytes = lead.Value() + RecordLines(ReadLocalClock(), lines);
  Result<std::uint64_t> written = WriteAfter(report, before.Value(), bytes, sync);
  if (!written.Ok()) return failed(written.Failure());
  return std::move(report);
}

namespace {

// The records of the entries not refused alone, with the lead the report
// needs before them; outcomes[i] gets why entry i was refused.
Result<std::string> KeptRecordBytes(const OsFile& report, std::span<const RecordEntry> entries,
                                    std::vector<Done>& outcomes, std::uint64_t length, std::uint64_t end) {
  // Still the length this run's last record left: its last line ended, its head was looked at.
  std::string bytes;
  if (length != end) {
    BYTALLY_TRY(lead, LeadFor(report, length));
    bytes = lead;
  }
  // One clock reading dates them all, so a record at midnight cannot mix days.
  LocalTime now = ReadLocalClock();
  std::size_t records = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!outcomes[i].Ok()) continue;
    // No record goes into a firmware image picked by mistake under "所有类型(*.*)".
    if (report.IsSameFileAs(entries[i].CheckedPath)) {
      outcomes[i] = FileFailure{FailureKind::IsTheCheckedFile, 0};
      continue;
    }
    bytes += RecordLines(now, *EncodeLines(entries[i].CheckedPath, entries[i].ShownText));
    ++records;
  }
  // With every record refused the report gets nothing, not even the lead.
  return records == 0 ? std::string() : bytes;
}

}  // namespace

KeptWrite AppendToKeptReport(OsFile& report, const std::u16string& reportPath, std::span<const RecordEntry> entries,
                             std::vector<Done>& outcomes, std::uint64_t& end) {
  outcomes.assign(entries.size(), Done{});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (Result<EncodedLines> lines = LinesFor(entries[i].CheckedPath, entries[i].ShownText); !lines.Ok()) {
      outcomes[i] = lines.Failure();
    }
  }
  auto failAll = [&](const FileFailure& failure) {
    for (Done& outcome : outcomes) {
      if (outcome.Ok()) outcome = failure;
    }
    return KeptWrite::Done;
  };
  Result<std::optional<std::uint64_t>> length = report.Relock(reportPath);
  if (!length.Ok()) return failAll(length.Failure());
  if (!length.Value()) return KeptWrite::Moved;
  std::uint64_t before = *length.Value();
  Result<std::string> bytes = KeptRecordBytes(report, entries, outcomes, before, end);
  Result<std::uint64_t> written = bytes.Ok() ? WriteAfter(report, before, bytes.Value(), RecordSync::AtEnd)
                                             : Result<std::uint64_t>(bytes.Failure());
  // Let go at once, so that other writers never wait for a record that failed.
  report.KeepForSync();
  if (written.Ok()) {
    end = written.Value();
    return KeptWrite::Done;
  }
  bool several = std::count_if(outcomes.begin(), outcomes.end(), [](const Done& d) { return d.Ok(); }) > 1;
  if (several && written.Failure().Kind != FailureKind::NotUndone) return KeptWrite::OneByOne;
  return failAll(written.Failure());
}

Done AppendCheckRecord(const std::u16string& reportPath, const std::u16string& checkedPath,
                       const std::u16string& shownText, RecordSync sync) {
  BYTALLY_TRY(lock, ReportLock::Take(reportPath));
  BYTALLY_TRY(written, WriteCheckRecord(reportPath, checkedPath, shownText, sync));
  // Written and synced, the record is on disk: a complaint on closing is no
  // failed save, and reporting one would lead the user to save it twice.
  (void)written.Close();
  return lock.Release();
}

Done SyncReport(const std::u16string& reportPath) {
  // The records are in the report or nowhere: a report gone meanwhile is not made again, empty.
  BYTALLY_TRY(opened, OsFile::OpenForAppend(reportPath, OsFile::WhenMissing::Fail));
  Done synced = opened.Flush();
  (void)opened.Close();
  return synced;
}

}  // namespace bytally
