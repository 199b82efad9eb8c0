#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "check/workflow/check_view.h"
#include "check/workflow/check_worker.h"
#include "check/sum/read_progress.h"
#include "check/base/result.h"

namespace bytally {

// The state the window's commands share, and the commands behind its two
// buttons, its timer and the result label's menu. Files are read off the
// window's thread when the view can post back to it; what is shown changes
// only on the window's thread. A check ends with its sum, or is superseded
// by the next one, or is dropped with the workflow (the window closed).
class CheckWorkflow {
 public:
  explicit CheckWorkflow(CheckView view);
  // Stops a read still going; its result and any save waiting for it are dropped.
  ~CheckWorkflow();
  CheckWorkflow(const CheckWorkflow&) = delete;
  CheckWorkflow& operator=(const CheckWorkflow&) = delete;

  // Command1: clear the sum, ask for a file, show "请等待..." and arm the timer.
  void OpenFileCommand();
  // A file dropped on the window: the same as choosing it in the open dialog;
  // a folder, FIFO or device is refused with a message.
  void DropFileCommand(std::u16string path);
  // Timer1: disarm, sum the chosen file, show its sum or what went wrong.
  void CheckTimerTick();
  // The progress timer: once a check has lasted kProgressAfterMs, shows how far it got.
  void ProgressTimerTick();
  // Command2: ask for a report file and append the record of the last
  // check; while its file is read, once its result is shown.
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

  // What one read of the checked file found: its sum or why there is none,
  // and whether its content looks like a firmware image.
  struct Finding {
    Result<std::int32_t> Sum;
    std::optional<ImageFormat> Content;
  };

 private:
  void StartCheck(std::u16string path);
  void Show(ShownResult shown);
  // The label at the end of a check, told to a screen reader as well.
  void ShowCheckResult(ShownResult shown);
  void Announce(CheckView::Announced about, const std::u16string& text);
  // Runs read off the window's thread and then its answer back on it, or
  // both in line when the view can't post.
  // True when it went off the window's thread.
  bool ReadThen(const std::function<std::function<void()>(std::stop_token)>& read);
  // The check has ended, one way or another: its progress goes.
  void EndProgress();
  void EndCheck(unsigned check, const Finding& found);
  void ShowFinding(const Finding& found);
  // Appends the record of what is shown to report; a save that finds
  // another writer holding the report's lock waits for it off the window's
  // thread, and ends in EndSave on it.
  void Save(const std::u16string& report);
  void EndSave(const std::u16string& report, const std::u16string& path, const Done& saved);
  // The saves asked for during a read or a save, in their order, once neither goes on.
  void RunWaitingSaves();
  // Says how a save of the record of path into report went.
  void SaidSaved(const std::u16string& report, const std::u16string& path, const Done& saved);

  CheckView view_;
  std::u16string chosenPath_;
  std::int32_t runningSum_ = 0;
  ShownResult shown_;
  bool reading_ = false;                      // the checked file is being read off the window's thread
  bool saving_ = false;                       // a save waits for the report's lock off the window's thread
  unsigned check_ = 0;                        // counts checks started; a late finding of an earlier one is dropped
  std::vector<std::u16string> savesWaiting_;  // reports asked for during a check, in order
  std::shared_ptr<ReadProgress> progress_;    // of the read going on, shared with its thread
  int progressTicks_ = 0;                     // of the progress timer since the read began
  bool progressShown_ = false;
  CheckWorker worker_;  // declared last, so stopped before all else is gone
  CheckWorker saver_;   // a save that waits for another writer's lock; not stopped by a new check
};

}  // namespace bytally
