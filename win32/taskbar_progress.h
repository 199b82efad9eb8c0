#pragma once

#include <windows.h>

#include <optional>

namespace bytally {

// What shows on a window's taskbar button, as ITaskbarList3's states.
enum class TaskbarState { None, Normal };

// The taskbar calls, in one table of plain functions. The program never
// changes it; a test puts in functions that write down each call.
struct TaskbarCalls {
  // The taskbar's list of buttons, or null when the system has none to offer.
  void* (*Open)();
  void (*SetState)(void* list, HWND window, TaskbarState state);
  void (*SetValue)(void* list, HWND window, ULONGLONG done, ULONGLONG total);
  void (*Close)(void* list);
};
TaskbarCalls& TaskbarCallTable();

// How far a check has got, on the taskbar button of one window. The list is
// asked for at the first showing, and used and closed through the calls that
// gave it; where there is none nothing shows.
class TaskbarProgress {
 public:
  TaskbarProgress() = default;
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // part from 0 to 1 shows on window's button; none takes the progress away.
  void Show(HWND window, std::optional<double> part);

  // The steps the button's bar is drawn in.
  static constexpr ULONGLONG kSteps = 1000;

 private:
  TaskbarCalls calls_{};
  void* list_ = nullptr;
  bool opened_ = false;
  bool showing_ = false;
};

}  // namespace bytally
