#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "check/file_failure.h"
#include "cli/parallel_checks.h"
#include "cli/sum_list.h"

namespace bytally {

// What a list gives in its turn: a file to check again with its recorded
// sum, or something to say about the list at that point.
struct ListItem {
  enum class Kind { Check, Improper, Damaged, ReadFailed };
  Kind What = Kind::Check;
  std::uint64_t Line = 0;  // for Improper and Damaged
  std::u16string Path;     // for Check; "-" is never checked
  RecordedSum Recorded;    // for Check
  FileFailure Failure;     // for ReadFailed
};

struct CheckedItem {
  ListItem Item;
  CheckResult Now;  // for a Check of a path other than "-"
};

// A bounded window of a list's items as they come: one thread puts them in,
// worker threads check the files, and the taker gets each with its check in
// the order they were put. Memory stays with the window, never the list.
class CheckWindow {
 public:
  CheckWindow();
  ~CheckWindow();
  CheckWindow(const CheckWindow&) = delete;
  CheckWindow& operator=(const CheckWindow&) = delete;

  // Puts an item last, waiting while the window is full; false once stopped.
  bool Put(ListItem item);
  // No more items come.
  void Close();
  // Items are no longer taken: Put gives false from now on.
  void Stop();
  // Whether Put would wait.
  bool Full();

  // The first item with its check, waiting for it; none once closed and
  // all taken. Before it waits, idle is called (to flush what was printed).
  // The taker checks a file itself when no worker has begun it.
  std::optional<CheckedItem> Take(const std::function<void()>& idle);

 private:
  struct Slot {
    CheckedItem Checked;
    bool Begun = false;
    bool Ready = false;
  };
  static bool NeedsCheck(const ListItem& item);
  bool FullLocked() const;
  void Work();
  void CheckSlot(std::unique_lock<std::mutex>& lock, Slot& slot, ReadBuffer& buffer);

  std::mutex mutex_;
  std::condition_variable space_;  // the putter waits for room
  std::condition_variable work_;   // workers wait for an item
  std::condition_variable ready_;  // the taker waits for the first item
  std::deque<Slot> slots_;         // a deque keeps a slot in place while others come and go
  std::size_t firstUnbegun_ = 0;   // index into slots_ from which to look for work
  std::size_t nameUnits_ = 0;      // the paths' length in the window
  unsigned busy_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
  ReadBuffer buffer_;  // the taker's
  std::vector<std::jthread> workers_;
};

}  // namespace bytally
