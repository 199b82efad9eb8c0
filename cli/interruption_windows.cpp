#include "cli/interruption.h"

#include <windows.h>

#include <utility>

namespace bytally {
namespace {

// The one watcher the console's handler reaches; the handler runs on a thread of its own.
Interruption* watching = nullptr;
std::mutex* writingOf = nullptr;
std::function<void()>* leaveOf = nullptr;

BOOL WINAPI OnConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::lock_guard held(*writingOf);
  (*leaveOf)();
  // The status Windows gives a console program that Ctrl+C ends.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

struct Interruption::Watcher {};

Interruption::Interruption(std::function<void()> leave, bool watch) : leave_(std::move(leave)) {
  if (!watch || watching) return;
  watching = this;
  writingOf = &writing_;
  leaveOf = &leave_;
  if (!SetConsoleCtrlHandler(OnConsoleStop, TRUE)) {
    watching = nullptr;
    return;
  }
  watcher_ = std::make_unique<Watcher>();
}

Interruption::~Interruption() {
  if (!watcher_) return;
  SetConsoleCtrlHandler(OnConsoleStop, FALSE);
  watching = nullptr;
}

}  // namespace bytally
