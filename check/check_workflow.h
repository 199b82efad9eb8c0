#pragma once

#include <cstdint>
#include <string>

#include "check/check_view.h"

namespace bytally {

// The state the window's commands share, and the commands behind its two
// buttons, its timer and the result label's menu.
class CheckWorkflow {
 public:
  explicit CheckWorkflow(CheckView view);

  // Command1: clear the sum, ask for a file, show "请等待..." and arm the timer.
  void OpenFileCommand();
  // A file dropped on the window: the same as choosing it in the open dialog;
  // a folder, FIFO or device is refused with a message.
  void DropFileCommand(std::u16string path);
  // Timer1: disarm, sum the chosen file, show its sum or what went wrong.
  void CheckTimerTick();
  // Command2: ask for a report file and append the record of the last check.
  void SaveResultCommand();
  // The result label's menu: copy what it shows; compare the sum it shows
  // with a value on the clipboard.
  void CopyResultCommand();
  void CompareWithClipboardCommand();
  // Reads the checked file again as a firmware image and shows its
  // segments and sums in a box, or why there are none.
  void ImageSumsCommand();
  // Whether those have anything to work on: something is shown; a sum is
  // shown; the checked file looks like an image.
  bool CanCopyResult() const { return CanCopy(shown_); }
  bool CanCompareResult() const { return CanCompare(shown_); }
  bool CanShowImageSumsOfResult() const { return CanShowImageSums(shown_); }

  const std::u16string& ChosenPath() const { return chosenPath_; }
  std::int32_t RunningSum() const { return runningSum_; }
  const ShownResult& Shown() const { return shown_; }

 private:
  void StartCheck(std::u16string path);
  void Show(ShownResult shown);
  // The label at the end of a check, told to a screen reader as well.
  void ShowCheckResult(ShownResult shown);

  CheckView view_;
  std::u16string chosenPath_;
  std::int32_t runningSum_ = 0;
  ShownResult shown_;
};

}  // namespace bytally
