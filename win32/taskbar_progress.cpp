/*
 * Shows a fraction as progress on a window's taskbar button through the shell's COM object.
 * TaskbarProgress reaches that object only through a table of functions, which it copies when
 * progress is first shown, so the list is closed by the same table that opened it. The list
 * pointer travels as void*, and only the functions here cast it back.
 */
#include "win32/taskbar_progress.h"

#include <shobjidl.h>

#include <cmath>

namespace bytally {
namespace {

void* OpenTaskbarList() {
  // The window's thread is a single-threaded apartment, as the shell's dialogs want it.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // RPC_E_CHANGED_MODE means COM already runs on this thread in another mode, which still allows
  // the object to be created.
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return nullptr;
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&list)))) {
    return nullptr;
  }
  // ITaskbarList requires HrInit before any other method.
  if (FAILED(list->HrInit())) {
    list->Release();
    return nullptr;
  }
  return list;
}

// A call that fails (a button not made yet, Wine's stubs) leaves the button as it was.
void SetTaskbarState(void* list, HWND window, TaskbarState state) {
  static_cast<ITaskbarList3*>(list)->SetProgressState(window,
                                                      state == TaskbarState::Normal ? TBPF_NORMAL : TBPF_NOPROGRESS);
}

void SetTaskbarValue(void* list, HWND window, ULONGLONG done, ULONGLONG total) {
  static_cast<ITaskbarList3*>(list)->SetProgressValue(window, done, total);
}

void CloseTaskbarList(void* list) { static_cast<ITaskbarList3*>(list)->Release(); }

}  // namespace

TaskbarCalls& TaskbarCallTable() {
  static TaskbarCalls calls{OpenTaskbarList, SetTaskbarState, SetTaskbarValue, CloseTaskbarList};
  return calls;
}

TaskbarProgress::~TaskbarProgress() {
  if (list_ != nullptr) calls_.Close(list_);
}

void TaskbarProgress::Show(HWND window, std::optional<double> part) {
  if (!opened_ && part) {
    // Set before the attempt, so a failed Open is not tried again at each progress step.
    opened_ = true;
    calls_ = TaskbarCallTable();
    list_ = calls_.Open();
  }
  if (list_ == nullptr) return;
  if (!part) {
    // The state is sent only when it changes; repeated calls without a part do nothing.
    if (showing_) calls_.SetState(list_, window, TaskbarState::None);
    showing_ = false;
    return;
  }
  if (!showing_) calls_.SetState(list_, window, TaskbarState::Normal);
  showing_ = true;
  // A part of 0.25 becomes 250 of 1000.
  calls_.SetValue(list_, window, static_cast<ULONGLONG>(std::lround(*part * kSteps)), kSteps);
}

}  // namespace bytally
