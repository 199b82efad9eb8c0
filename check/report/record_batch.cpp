#include "check/report/record_batch.h"

#include <algorithm>
#include <utility>

#include "check/report/report_lock.h"

namespace bytally {
namespace {

// A print of a record's bytes, to tell at the end that it is still as written.
std::uint64_t PrintOf(std::string_view bytes) {
  constexpr std::uint64_t kOffset = 14695981039346656037ULL;
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t print = kOffset;
  for (unsigned char c : bytes) print = (print ^ c) * kPrime;
  return print;
}

}  // namespace

RecordBatch::RecordBatch(std::u16string reportPath, std::chrono::milliseconds lockWait, RecordSync sync)
    : reportPath_(std::move(reportPath)), lockWait_(lockWait), sync_(sync) {}

Done RecordBatch::Append(const std::u16string& checkedPath, const std::u16string& shownText) {
  RecordEntry entry{checkedPath, shownText};
  return AppendEach(std::span(&entry, 1)).front();
}

std::vector<Done> RecordBatch::AppendEach(std::span<const RecordEntry> entries) {
  std::vector<Done> outcomes(entries.size());
  Result<ReportLock> lock = ReportLock::Take(reportPath_, lockWait_);
  if (!lock.Ok()) {
    std::fill(outcomes.begin(), outcomes.end(), Done{lock.Failure()});
    return outcomes;
  }
  std::unique_lock<std::mutex> holding;
  if (hold_) holding = hold_();
  if (!lock.Value().Held() && !IsThereAndNoRegularFile(reportPath_)) {
    AppendAlone(entries, outcomes);
  } else {
    std::optional<FileIdentity> written = WriteRecords(reportPath_, lock.Value(), entries, outcomes, sync_);
    if (written && sync_ == RecordSync::AtEnd) unsynced_ = written;
  }
  if (Done released = lock.Value().Release(); !released.Ok() && released_.Ok()) released_ = released;
  recorded_ = recorded_ || std::any_of(outcomes.begin(), outcomes.end(), [](const Done& d) { return d.Ok(); });
  return outcomes;
}

void RecordBatch::AppendAlone(std::span<const RecordEntry> entries, std::vector<Done>& outcomes) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Result<AppendedRecord> appended = AppendRecordAlone(reportPath_, entries[i], sync_);
    if (!appended.Ok()) {
      outcomes[i] = appended.Failure();
      continue;
    }
    unprotected_ = true;
    const AppendedRecord& record = appended.Value();
    if (record.Report && sync_ == RecordSync::AtEnd) unsynced_ = record.Report;
    placed_.push_back(Placed{record.At, record.Bytes.size(), PrintOf(record.Bytes)});
  }
}

RecordBatch::Ending RecordBatch::Finish() {
  Ending ending{{}, {}, released_};
  if (unsynced_) ending.Synced = SyncReport(reportPath_, *std::exchange(unsynced_, std::nullopt));
  if (placed_.empty()) return ending;
  Result<OsFile> report = OsFile::OpenReportToRead(reportPath_);
  if (!report.Ok()) {
    ending.Stood = report.Failure();
    return ending;
  }
  std::string bytes;
  for (const Placed& placed : placed_) {
    // With the byte before it: a record is whole only on a line of its own.
    std::uint64_t start = placed.At == 0 ? 0 : placed.At - 1;
    bytes.assign(static_cast<std::size_t>(placed.At - start + placed.Length), '\0');
    std::span<unsigned char> into(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    Result<std::size_t> read = report.Value().ReadAt(into, start);
    if (!read.Ok()) {
      ending.Stood = read.Failure();
      break;
    }
    bool onItsLine = start == placed.At || bytes.front() == '\n';
    if (read.Value() != bytes.size() || !onItsLine ||
        PrintOf(std::string_view(bytes).substr(placed.At - start)) != placed.Print) {
      ending.Stood = FileFailure{FailureKind::RecordDamaged, 0};
      break;
    }
  }
  placed_.clear();
  return ending;
}

Done AppendCheckRecord(const std::u16string& reportPath, const std::u16string& checkedPath,
                       const std::u16string& shownText, std::chrono::milliseconds lockWait) {
  RecordBatch batch(reportPath, lockWait, RecordSync::Now);
  BYTALLY_TRY_DONE(batch.Append(checkedPath, shownText));
  RecordBatch::Ending ending = batch.Finish();
  if (!ending.Stood.Ok()) return ending.Stood;
  if (!ending.Synced.Ok()) return ending.Synced;
  return ending.Released;
}

}  // namespace bytally
