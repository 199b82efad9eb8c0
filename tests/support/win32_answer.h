#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bytally::testing {

// What a test read from a dialog, a message box or a menu before answering it.
struct Seen {
  std::u16string title;
  std::u16string fileNameField;           // file dialogs
  std::vector<std::u16string> fileTypes;  // file dialogs: the filter entries shown
  std::u16string text;                    // message boxes: the prompt
  int buttons = 0;                        // message boxes
  bool icon = false;                      // message boxes: an icon is shown
  std::vector<std::u16string> items;      // menus: "text" or "text (grayed)"
};

using AnswerAction = std::function<void(HWND window, Seen& seen)>;

// Answers the next top-level window of a class (a dialog "#32770", a menu
// "#32768") that this process shows, from a second thread, so the test can
// click a button that opens it without blocking. When none shows within the
// wait, Answered() stays false and the test goes on. With after, it looks
// only once that answer is done, for a window other than the one it answered.
class Answer {
 public:
  Answer(const wchar_t* windowClass, AnswerAction action, DWORD waitMs = 10000, const Answer* after = nullptr);
  ~Answer();
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // Waits for the watcher to finish; true when it found and answered a window.
  bool Answered();
  // True once the watcher has answered or given up; never blocks.
  bool Finished() const { return finished_; }
  const Seen& What() {
    Answered();
    return seen_;
  }

 private:
  std::thread watcher_;
  std::atomic<bool> answered_{false};
  std::atomic<bool> finished_{false};
  std::atomic<HWND> window_{nullptr};
  Seen seen_;
};

// A file dialog: types path into its file-name field and presses OK; an
// empty path presses Cancel.
AnswerAction AnswerFileDialog(std::u16string path);
// A message box: presses OK.
AnswerAction AnswerMessageBox();
// A popup menu: picks the item at index with the arrow keys and Enter;
// a negative index closes the menu with Escape.
AnswerAction AnswerMenu(int index);

std::u16string WindowText(HWND window);

}  // namespace bytally::testing
