#include "check/os/failure_reason.h"
#include "check/workflow/check_workflow.h"

#include <chrono>
#include <utility>

#include "check/sum/byte_sum.h"
#include "check/report/record_batch.h"
#include "check/base/check_texts.h"
#include "check/workflow/dropped_file.h"
#include "check/text/file_name.h"
#include "check/workflow/image_box_text.h"
#include "check/image/image_peek.h"
#include "check/image/image_reader.h"
#include "check/text/on_one_line.h"
#include "check/report/report_lock.h"
#include "check/sum/sum_compare.h"
#include "check/sum/sum_text.h"

namespace bytally {

namespace {

// Ticks of the progress timer before progress shows.
constexpr int kTicksBeforeProgress = kProgressAfterMs / kProgressIntervalMs;

CheckWorkflow::Finding ReadChecked(const std::u16string& path, std::stop_token stop, ReadProgress* progress) {
  Result<std::int32_t> sum = ByteSum(path, stop, progress);
  // An overflowing file was read whole, and may be a big image.
  bool whole = sum.Ok() || sum.Failure().Kind == FailureKind::SumOverflow;
  return {std::move(sum), whole ? PeekImageFormat(path) : std::nullopt};
}

}  // namespace

CheckWorkflow::CheckWorkflow(CheckView view)
    : view_(std::move(view)), worker_(view_.PostToWindowThread), saver_(view_.PostToWindowThread) {}

// The window is closing: what the desktop shows of its check goes with it.
CheckWorkflow::~CheckWorkflow() { EndProgress(); }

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
  // The check going on is superseded: its read stops and its result is never shown.
  ++check_;
  reading_ = false;
  worker_.StopAll();
  EndProgress();
  chosenPath_ = std::move(path);
  Show({ShownResult::Kind::Waiting, texts::kPleaseWait, std::nullopt});
  Announce(CheckView::Announced::Result, shown_.Text);
  view_.ArmCheckTimer();
}

void CheckWorkflow::CheckTimerTick() {
  view_.DisarmCheckTimer();
  // A tick can run inside the dialog of a later Open; start from 0 so no
  // earlier file's sum is carried into this one.
  runningSum_ = 0;
  reading_ = true;
  auto progress = std::make_shared<ReadProgress>();
  progress_ = progress;
  bool offThread = ReadThen([this, check = check_, path = chosenPath_, progress](std::stop_token stop) {
    return [this, check, found = ReadChecked(path, stop, progress.get())] { EndCheck(check, found); };
  });
  // A read in line has ended by now.
  if (offThread && reading_ && view_.ArmProgressTimer) view_.ArmProgressTimer();
}

bool CheckWorkflow::ReadThen(const std::function<std::function<void()>(std::stop_token)>& read) {
  if (view_.PostToWindowThread && worker_.Start(read)) return true;
  read({})();
  return false;
}

void CheckWorkflow::ProgressTimerTick() {
  if (!reading_ || progress_ == nullptr) {
    EndProgress();
    return;
  }
  if (++progressTicks_ < kTicksBeforeProgress || !view_.ShowProgress) return;
  progressShown_ = true;
  // A file of no length read to its end shows as just begun.
  view_.ShowProgress(progress_->Fraction().value_or(0.0));
}

void CheckWorkflow::EndProgress() {
  if (progress_ != nullptr && view_.DisarmProgressTimer) view_.DisarmProgressTimer();
  if (std::exchange(progressShown_, false)) view_.ShowProgress(std::nullopt);
  progress_.reset();
  progressTicks_ = 0;
}

void CheckWorkflow::EndCheck(unsigned check, const Finding& found) {
  if (check != check_) return;
  reading_ = false;
  EndProgress();
  ShowFinding(found);
  // Saves asked for during the check run now, as they would have after it.
  RunWaitingSaves();
}

void CheckWorkflow::ShowFinding(const Finding& found) {
  const Result<std::int32_t>& sum = found.Sum;
  if (sum.Ok()) {
    runningSum_ = sum.Value();
    ShowCheckResult({ShownResult::Kind::Sum, FormatSumText(runningSum_), found.Content});
    return;
  }
  FailedSumText failed = DescribeFailedSum(sum.Failure());
  bool overflow = sum.Failure().Kind == FailureKind::SumOverflow;
  // Said before the box opens: a modal box would hold it back until closed.
  ShowCheckResult(
      {overflow ? ShownResult::Kind::Overflow : ShownResult::Kind::ReadFailure, failed.Shown, found.Content});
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
  Announce(CheckView::Announced::Result, shown_.Text);
}

void CheckWorkflow::Announce(CheckView::Announced about, const std::u16string& text) {
  if (view_.Announce) view_.Announce(about, text);
}

void CheckWorkflow::SaveResultCommand() {
  std::u16string report = view_.AskReportFile(texts::kReportFilter);
  if (report.empty()) return;
  if (chosenPath_.empty()) {
    view_.ShowErrorBox(texts::kCheckFirst, texts::kErrorTitle);
    return;
  }
  // The record takes the result of the read going on, and saves keep their order.
  if (reading_ || saving_ || !savesWaiting_.empty()) {
    savesWaiting_.push_back(std::move(report));
    return;
  }
  Save(report);
}

namespace {

// Whether a save found the report's lock held: another writer's batch, or a
// holder that hangs or can't be judged, which only the wait tells apart.
bool FoundLockHeld(const Done& saved) {
  if (saved.Ok()) return false;
  FailureKind kind = saved.Failure().Kind;
  return kind == FailureKind::LockHeld || kind == FailureKind::LockLeft || kind == FailureKind::LockGuardLeft;
}

}  // namespace

void CheckWorkflow::Save(const std::u16string& report) {
  // Most saves find the lock free and are done at once, on the window's thread.
  Done saved = AppendCheckRecord(report, chosenPath_, shown_.Text, std::chrono::milliseconds(0));
  if (!FoundLockHeld(saved)) return SaidSaved(report, chosenPath_, saved);
  // Another writer holds it: the wait for it goes off the window's thread,
  // and later saves wait behind this one.
  auto wait = [this, report, path = chosenPath_, text = shown_.Text](std::stop_token) {
    Done later = AppendCheckRecord(report, path, text);
    return std::function<void()>([this, report, path, later] { EndSave(report, path, later); });
  };
  if (view_.PostToWindowThread && saver_.Start(wait)) {
    saving_ = true;
    return;
  }
  // No thread to wait on: a short wait here, as for a writer's batch.
  SaidSaved(report, chosenPath_, AppendCheckRecord(report, chosenPath_, shown_.Text, kReportLockWait));
}

void CheckWorkflow::EndSave(const std::u16string& report, const std::u16string& path, const Done& saved) {
  saving_ = false;
  SaidSaved(report, path, saved);
  RunWaitingSaves();
}

void CheckWorkflow::RunWaitingSaves() {
  while (!reading_ && !saving_ && !savesWaiting_.empty()) {
    std::u16string report = std::move(savesWaiting_.front());
    savesWaiting_.erase(savesWaiting_.begin());
    Save(report);
  }
}

void CheckWorkflow::SaidSaved(const std::u16string& report, const std::u16string& path, const Done& saved) {
  if (saved.Ok()) {
    Announce(CheckView::Announced::Done, texts::kSavedTo + OnOneLine(FileNameOf(report)));
    return;
  }
  const FileFailure& failure = saved.Failure();
  if (IsAboutTheCheckedName(failure)) {
    view_.ShowErrorBox(texts::kCannotRecordFile + OnOneLine(path) + u"\n" + FailureReason(failure), texts::kErrorTitle);
    return;
  }
  std::u16string reason = FailureReason(failure, FailedFile::Report);
  // The lock file is the one to remove, or the one a writer holds: it is named.
  if (IsLockFailure(failure)) {
    std::u16string holder = DescribeLockHolder(report, Language::Chinese);
    if (!holder.empty() && failure.Kind != FailureKind::LockGuardLeft) reason.append(u"\n").append(holder);
    reason.append(u"\n").append(OnOneLine(LockFailurePath(failure, report)));
  }
  view_.ShowErrorBox(texts::kCannotWriteReport + OnOneLine(report) + u"\n" + reason, texts::kErrorTitle);
}

void CheckWorkflow::CopyResultCommand() {
  if (!CanCopyResult()) return;
  // A copy that did not happen would leave the old value to be pasted as this sum.
  if (!view_.SetClipboardText(shown_.Text)) {
    view_.ShowErrorBox(texts::kCopyFailed, texts::kErrorTitle);
    return;
  }
  Announce(CheckView::Announced::Done, texts::kCopied);
}

void CheckWorkflow::CompareWithClipboardCommand() {
  if (!CanCompareResult()) return;
  ClipboardComparison comparison = CompareWithClipboard(view_.GetClipboardText(), shown_.Text);
  view_.ShowErrorBox(ComparisonPrompt(comparison, shown_.Text), texts::kCompareTitle);
}

// Read again, as the file may have changed since its check.
void CheckWorkflow::ImageSumsCommand() {
  if (!CanShowImageSumsOfResult()) return;
  ReadThen([this, check = check_, path = chosenPath_](std::stop_token) {
    return [this, check, box = ImageBoxText(path, ReadImage(path))] {
      // A check begun meanwhile has put another file in the label.
      if (check == check_) view_.ShowErrorBox(box.Prompt, box.Title);
    };
  });
}

}  // namespace bytally
