#include "check/record_batch.h"

#include <utility>

#include "check/check_record.h"

namespace bytally {

RecordBatch::RecordBatch(std::u16string reportPath) : reportPath_(std::move(reportPath)) {}

Done RecordBatch::Append(const std::u16string& checkedPath, const std::u16string& shownText) {
  if (!lock_) {
    Result<ReportLock> taken = ReportLock::Take(reportPath_);
    if (!taken.Ok()) return taken.Failure();
    lock_.emplace(std::move(taken.Value()));
  }
  Result<OsFile> written = WriteCheckRecord(reportPath_, checkedPath, shownText, RecordSync::AtEnd);
  if (!written.Ok()) return written.Failure();
  written.Value().KeepForSync();
  last_ = std::move(written.Value());
  recorded_ = true;
  return {};
}

RecordBatch::Ending RecordBatch::Finish() {
  Ending ending;
  if (recorded_) ending.Synced = last_.IsOpen() ? last_.Flush() : SyncReport(reportPath_);
  (void)last_.Close();
  if (lock_) ending.Released = lock_->Release();
  lock_.reset();
  return ending;
}

void RecordBatch::Abandon() {
  (void)last_.Close();
  if (lock_) (void)lock_->Release();
  lock_.reset();
}

}  // namespace bytally
