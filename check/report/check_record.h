#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/base/file_failure.h"
#include "check/os/local_clock.h"
#include "check/os/os_file.h"
#include "check/base/result.h"
#include "check/report/report_lock.h"

namespace bytally {

// The four lines one save appends to a report file.
struct CheckRecord {
  LocalTime SavedAt;
  std::u16string CheckedPath;
  std::u16string ShownText;
};

// The record as the bytes that go into the report: date and time, path,
// "CHECK SUM= " with the shown text, 50 hyphens, each line ending in CR LF.
// Nothing when the path or the text cannot be put in the report's encoding.
std::optional<std::string> FormatCheckRecord(const CheckRecord& record);

// One record to append: the path checked and the text shown for it.
struct RecordEntry {
  std::u16string CheckedPath;
  std::u16string ShownText;
  // The checked file's identity, looked up where it was checked; without
  // it, the record looks the name up to tell whether it is the report.
  std::optional<FileIdentity> CheckedIdentity = std::nullopt;
};

// Appends the entries' records, dated now, in their order in one write at
// the end of the report, creating it when missing, with the report's lock
// file held in lock (or none held where none can be made) and under the
// report's own lock; the write is announced in the lock file first, and the
// write a killed holder left cut short is cut off first. The records go in
// whole (and reach the disk now, or at SyncReport), or none does: on a failure the file is cut back
// to its length before (NotUndone when that failed too). outcomes[i] is
// entry i's: an entry refused alone (its name, the report itself) leaves the others.
// When the records reach the disk: at once, or when the run ends (SyncReport).
enum class RecordSync { Now, AtEnd };
// Gives the identity of the report written, for its sync at the end; none when nothing went in.
std::optional<FileIdentity> WriteRecords(const std::u16string& reportPath, ReportLock& lock,
                                         std::span<const RecordEntry> entries, std::vector<Done>& outcomes,
                                         RecordSync sync);

// Makes the records written to the report of that identity reach the disk;
// a name that no longer leads to it is no failure of these records' (the
// file they went into is gone or elsewhere), nor is a report gone.
[[nodiscard]] Done SyncReport(const std::u16string& reportPath, const FileIdentity& written);

// Where a record went in (its first line, after any line end put before it) and what it is, to be read back.
struct AppendedRecord {
  std::uint64_t At = 0;
  std::string Bytes;
  std::optional<FileIdentity> Report;  // the file it went into, for its sync
};

// Appends one record where no lock file keeps other clients out: one write
// at the end where the system has it (O_APPEND), made to reach the disk,
// then found again after the report's length before it, on a line of its
// own. RecordDamaged when it is not there whole. A failed write is never
// cut back (another client's records may follow it): NotUndone when the
// report grew.
[[nodiscard]] Result<AppendedRecord> AppendRecordAlone(const std::u16string& reportPath, const RecordEntry& entry,
                                                       RecordSync sync = RecordSync::Now);

// Whether the report still holds the record where it went in, on a line of its own; RecordDamaged when not.
[[nodiscard]] Done CheckRecordStands(const OsFile& report, const AppendedRecord& record);

}  // namespace bytally
