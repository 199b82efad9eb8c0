#include "check/check_workflow.h"

#include <utility>

#include "check/byte_sum.h"
#include "check/check_record.h"
#include "check/check_texts.h"
#include "check/dropped_file.h"
#include "check/image_box_text.h"
#include "check/image_peek.h"
#include "check/image_reader.h"
#include "check/on_one_line.h"
#include "check/report_lock.h"
#include "check/sum_compare.h"
#include "check/sum_text.h"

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
  // As the open dialog offers files alone; what was shown stays, as after a cancelled Open.
  if (IsOtherThanARegularFile(path)) {
    view_.ShowErrorBox(
        texts::kCannotRead + OnOneLine(path) + u"\n" + FailureReason(FileFailure{FailureKind::NotRegularFile, 0}),
        texts::kErrorTitle);
    return;
  }
  StartCheck(std::move(path));
}

// The file is read at the tick, after the waiting text has been painted.
void CheckWorkflow::StartCheck(std::u16string path) {
  chosenPath_ = std::move(path);
  Show({ShownResult::Kind::Waiting, texts::kPleaseWait, std::nullopt});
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
    ShowCheckResult({ShownResult::Kind::Sum, FormatSumText(runningSum_), PeekImageFormat(chosenPath_)});
    return;
  }
  FailedSumText failed = DescribeFailedSum(sum.Failure());
  bool overflow = sum.Failure().Kind == FailureKind::SumOverflow;
  // Said before the box opens: a modal box would hold it back until closed.
  // An overflowing file was read whole, and may be a big image.
  std::optional<ImageFormat> content = overflow ? PeekImageFormat(chosenPath_) : std::nullopt;
  ShowCheckResult({overflow ? ShownResult::Kind::Overflow : ShownResult::Kind::ReadFailure, failed.Shown, content});
  std::u16string name = OnOneLine(chosenPath_);
  std::u16string prompt = overflow ? failed.Reason + u"\n" + name : texts::kCannotRead + name + u"\n" + failed.Reason;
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
  if (saved.Ok()) return;
  const FileFailure& failure = saved.Failure();
  if (IsAboutTheCheckedName(failure)) {
    view_.ShowErrorBox(texts::kCannotRecordFile + OnOneLine(chosenPath_) + u"\n" + FailureReason(failure),
                       texts::kErrorTitle);
    return;
  }
  std::u16string reason = FailureReason(failure, FailedFile::Report);
  // The lock file is the one to remove, or the one a writer holds: it is named.
  if (IsLockFailure(failure)) reason.append(u"\n").append(ReportLockPath(report));
  view_.ShowErrorBox(texts::kCannotWriteReport + OnOneLine(report) + u"\n" + reason, texts::kErrorTitle);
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

// Read again, as the file may have changed since its check.
void CheckWorkflow::ImageSumsCommand() {
  if (!CanShowImageSumsOfResult()) return;
  ImageBox box = ImageBoxText(chosenPath_, ReadImage(chosenPath_));
  view_.ShowErrorBox(box.Prompt, box.Title);
}

}  // namespace bytally
