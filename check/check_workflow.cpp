#include "check/check_workflow.h"

#include <utility>

#include "check/byte_sum.h"
#include "check/check_record.h"
#include "check/check_texts.h"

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
  SumOutcome outcome = ByteSum(chosenPath_, runningSum_);
  switch (outcome.Status) {
    case SumStatus::Done: view_.SetResultText(FormatSumText(runningSum_)); return;
    case SumStatus::SumOverflow:
      view_.SetResultText(texts::kOverflowShown);
      view_.ShowErrorBox(std::u16string(texts::kOverflowPrompt) + u"\n" + chosenPath_, texts::kErrorTitle);
      return;
    case SumStatus::FileFailed:
      view_.SetResultText(texts::kReadFailedShown);
      view_.ShowErrorBox(texts::kCannotRead + chosenPath_ + u"\n" + FailureReason(outcome.Failure), texts::kErrorTitle);
      return;
  }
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
    view_.ShowErrorBox(texts::kCannotWriteReport + report + u"\n" + FailureReason(saved.Failure(), FailedFile::Report),
                       texts::kErrorTitle);
  }
}

}  // namespace bytally
