#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace bytally {

// What SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and a closed
// console) do to a run that writes a report: the record being written is let
// finish, then leave runs (it lets the lock file go) and the process ends as
// the signal would have ended it. Made before any other thread starts, so
// that the signals come to it alone. Without watch, or when no thread can be
// started for it, the signals keep their usual effect.
class Interruption {
 public:
  Interruption(std::function<void()> leave, bool watch);
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // Held while a record is written: an interruption waits for it.
  std::unique_lock<std::mutex> Hold() { return std::unique_lock(writing_); }

 private:
  struct Watcher;
  std::function<void()> leave_;
  std::mutex writing_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace bytally
