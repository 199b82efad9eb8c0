#include "check/check_workflow.h"

#include <utility>

#include "check/byte_sum.h"
#include "check/check_record.h"
#include "check/check_texts.h"
#include "check/report_lock.h"
#include "check/sum_compare.h"

namespace bytally {

CheckWorkflow::CheckWorkflow(CheckView view) : view_(std::move(view)) {}

void CheckWorkflow::OpenFileCommand() {
  runningSum_ = 0;
  std::u16string answer = view_.AskFileToCheck(texts::kCheckFilter);
  if (answer.empty()) return;
  StartCheck(std::move(answer));
}

void CheckWorkflow::DropFileCommand(std::u16string path) {
  runningSum_ = 0;
  if (path.empty()) return;
  StartCheck(std::move(path));
}

// The file is read at the tick, after the waiting text has been painted.
void CheckWorkflow::StartCheck(std::u16string path) {
  chosenPath_ = std::move(path);
  view_.SetResultText(texts::kPleaseWait);
  view_.ArmCheckTimer();
}

void CheckWorkflow::CheckTimerTick() {
  view_.DisarmCheckTimer();
  // A tick can run inside the dialog of a later Open; start from 0 so no
  // earlier file's sum is carried into this one.
  runningSum_ = 0;
  Result<std::int32_t> sum = ByteSum(chosenPath_);
  if (sum.Ok()) {
    runningSum_ = sum.Value();
    ShowCheckResult(FormatSumText(runningSum_));
    return;
  }
  FailedSumText failed = DescribeFailedSum(sum.Failure());
  // Said before the box opens: a modal box would hold it back until closed.
  ShowCheckResult(failed.Shown);
  std::u16string prompt = sum.Failure().Kind == FailureKind::SumOverflow
                              ? failed.Reason + u"\n" + chosenPath_
                              : texts::kCannotRead + chosenPath_ + u"\n" + failed.Reason;
  view_.ShowErrorBox(prompt, texts::kErrorTitle);
}

void CheckWorkflow::ShowCheckResult(const std::u16string& shown) {
  view_.SetResultText(shown);
  if (view_.AnnounceCheckEnded) view_.AnnounceCheckEnded(shown);
}

void CheckWorkflow::SaveResultCommand() {
  std::u16string report = view_.AskReportFile(texts::kReportFilter);
  if (report.empty()) return;
  if (chosenPath_.empty()) {
    view_.ShowErrorBox(texts::kCheckFirst, texts::kErrorTitle);
    return;
  }
  Done saved = AppendCheckRecord(report, chosenPath_, view_.GetResultText());
  if (!saved.Ok()) {
    std::u16string reason = FailureReason(saved.Failure(), FailedFile::Report);
    // The lock file is the one to remove, or the one a writer holds: it is named.
    if (IsLockFailure(saved.Failure())) reason += u"\n" + ReportLockPath(report);
    view_.ShowErrorBox(texts::kCannotWriteReport + report + u"\n" + reason, texts::kErrorTitle);
  }
}

void CheckWorkflow::CopyResultCommand() {
  if (!CanCopyResult()) return;
  // A copy that did not happen would leave the old value to be pasted as this sum.
  if (!view_.SetClipboardText(view_.GetResultText())) view_.ShowErrorBox(texts::kCopyFailed, texts::kErrorTitle);
}

void CheckWorkflow::CompareWithClipboardCommand() {
  std::u16string shown = view_.GetResultText();
  if (!IsSumText(shown)) return;
  ClipboardComparison comparison = CompareWithClipboard(view_.GetClipboardText(), shown);
  view_.ShowErrorBox(ComparisonPrompt(comparison, shown), texts::kCompareTitle);
}

bool CheckWorkflow::CanCopyResult() const { return !view_.GetResultText().empty(); }

bool CheckWorkflow::CanCompareResult() const { return IsSumText(view_.GetResultText()); }

}  // namespace bytally
