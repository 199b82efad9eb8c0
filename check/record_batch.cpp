#include "check/record_batch.h"

#include <utility>

#include "check/check_record.h"

namespace bytally {

RecordBatch::RecordBatch(std::u16string reportPath) : reportPath_(std::move(reportPath)) {}

Done RecordBatch::Append(const std::u16string& checkedPath, const std::u16string& shownText) {
  if (!lock_) {
    BYTALLY_TRY(taken, ReportLock::Take(reportPath_));
    lock_.emplace(std::move(taken));
  }
  // With the lock file held no client of another mount writes meanwhile, so
  // the open of the run's first record stays good for the others.
  if (lock_->Held() && last_.IsOpen()) {
    BYTALLY_TRY(appended, AppendToKeptReport(last_, reportPath_, checkedPath, shownText, end_));
    if (appended) return {};
  }
  BYTALLY_TRY(written, WriteCheckRecord(reportPath_, checkedPath, shownText, RecordSync::AtEnd));
  written.KeepForSync();
  last_ = std::move(written);
  // Unknown until the next record looks.
  end_ = 0;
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
