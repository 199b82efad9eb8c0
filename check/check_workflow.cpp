#include "check/check_workflow.h"

#include <utility>

#include "check/byte_sum.h"
#include "check/check_record.h"
#include "check/check_texts.h"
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
  Show({ShownResult::Kind::Waiting, texts::kPleaseWait});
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
    ShowCheckResult({ShownResult::Kind::Sum, FormatSumText(runningSum_)});
    return;
  }
  FailedSumText failed = DescribeFailedSum(sum.Failure());
  bool overflow = sum.Failure().Kind == FailureKind::SumOverflow;
  // Said before the box opens: a modal box would hold it back until closed.
  ShowCheckResult({overflow ? ShownResult::Kind::Overflow : ShownResult::Kind::ReadFailure, failed.Shown});
  std::u16string prompt =
      overflow ? failed.Reason + u"\n" + chosenPath_ : texts::kCannotRead + chosenPath_ + u"\n" + failed.Reason;
  view_.ShowErrorBox(prompt, texts::kErrorTitle);
}

void CheckWorkflow::Show(ShownResult shown) {
  shown_ = std::move(shown);
  view_.SetResultText(shown_.Text);
  if (view_.ResultChanged) view_.ResultChanged(shown_);
}

void CheckWorkflow::ShowCheckResult(ShownResult shown) {
  Show(std::move(shown));
  if (view_.AnnounceCheckEnded) view_.AnnounceCheckEnded(shown_.Text);
}

void CheckWorkflow::SaveResultCommand() {
  std::u16string report = view_.AskReportFile(texts::kReportFilter);
  if (report.empty()) return;
  if (chosenPath_.empty()) {
    view_.ShowErrorBox(texts::kCheckFirst, texts::kErrorTitle);
    return;
  }
  Done saved = AppendCheckRecord(report, chosenPath_, shown_.Text);
  if (!saved.Ok()) {
    view_.ShowErrorBox(texts::kCannotWriteReport + report + u"\n" + FailureReason(saved.Failure(), FailedFile::Report),
                       texts::kErrorTitle);
  }
}

void CheckWorkflow::CopyResultCommand() {
  if (!CanCopyResult()) return;
  // A copy that did not happen would leave the old value to be pasted as this sum.
  if (!view_.SetClipboardText(shown_.Text)) view_.ShowErrorBox(texts::kCopyFailed, texts::kErrorTitle);
}

void CheckWorkflow::CompareWithClipboardCommand() {
  if (!CanCompareResult()) return;
  ClipboardComparison comparison = CompareWithClipboard(view_.GetClipboardText(), shown_.Text);
  view_.ShowErrorBox(ComparisonPrompt(comparison, shown_.Text), texts::kCompareTitle);
}

}  // namespace bytally
