#include "cli/check_window.h"

#include <algorithm>
#include <utility>

#include "check/thread_start.h"

namespace bytally {
namespace {

// Items held at once: enough to keep every worker busy well ahead of the taker.
constexpr std::size_t kWindowItems = 256;
// And their paths' length in UTF-16 units, so that long names fill it sooner.
constexpr std::size_t kWindowNameUnits = std::size_t{1} << 20;

}  // namespace

CheckWindow::CheckWindow() {
  for (unsigned w = 0; w < SumThreads(); ++w) {
    if (!TryStartThread(workers_, [this] { Work(); })) break;
  }
}

CheckWindow::~CheckWindow() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    closed_ = true;
  }
  work_.notify_all();
  space_.notify_all();
  workers_.clear();  // joins
}

bool CheckWindow::NeedsCheck(const ListItem& item) {
  return item.What == ListItem::Kind::Check && item.Path != kStandardInput;
}

bool CheckWindow::FullLocked() const {
  return slots_.size() >= kWindowItems || (nameUnits_ >= kWindowNameUnits && !slots_.empty());
}

bool CheckWindow::Full() {
  std::lock_guard lock(mutex_);
  return FullLocked();
}

bool CheckWindow::Put(ListItem item) {
  std::unique_lock lock(mutex_);
  space_.wait(lock, [this] { return stopped_ || !FullLocked(); });
  if (stopped_) return false;
  bool check = NeedsCheck(item);
  nameUnits_ += item.Path.size();
  slots_.push_back(Slot{CheckedItem{std::move(item), {}}, !check, !check});
  lock.unlock();
  if (check) work_.notify_one();
  ready_.notify_one();
  return true;
}

void CheckWindow::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_one();
}

void CheckWindow::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  space_.notify_all();
}

// Checks the slot with the lock let go meanwhile; the slot stays in place, as
// the taker takes no slot before it is ready.
void CheckWindow::CheckSlot(std::unique_lock<std::mutex>& lock, Slot& slot, ReadBuffer& buffer) {
  slot.Begun = true;
  // A file checked alone gets every thread; files checked together share them.
  unsigned threads = std::max(1u, SumThreads() / ++busy_);
  lock.unlock();
  CheckResult now = CheckOne(slot.Checked.Item.Path, threads, buffer, OsFile::Streams::Refused);
  lock.lock();
  --busy_;
  slot.Checked.Now = std::move(now);
  slot.Ready = true;
  ready_.notify_one();
}

void CheckWindow::Work() {
  ReadBuffer buffer;
  std::unique_lock lock(mutex_);
  while (true) {
    auto unbegun = [this] {
      while (firstUnbegun_ < slots_.size() && slots_[firstUnbegun_].Begun) ++firstUnbegun_;
      return firstUnbegun_ < slots_.size();
    };
    work_.wait(lock, [&] { return stopped_ || unbegun(); });
    if (stopped_) return;
    CheckSlot(lock, slots_[firstUnbegun_], buffer);
  }
}

std::optional<CheckedItem> CheckWindow::Take(const std::function<void()>& idle) {
  std::unique_lock lock(mutex_);
  auto settled = [this] { return slots_.empty() ? closed_ : slots_.front().Ready || !slots_.front().Begun; };
  while (slots_.empty() || !slots_.front().Ready) {
    if (slots_.empty() && closed_) return std::nullopt;
    if (!slots_.empty() && !slots_.front().Begun) {
      CheckSlot(lock, slots_.front(), buffer_);
      continue;
    }
    if (settled()) continue;
    lock.unlock();
    idle();
    lock.lock();
    ready_.wait(lock, settled);
  }
  CheckedItem taken = std::move(slots_.front().Checked);
  nameUnits_ -= taken.Item.Path.size();
  slots_.pop_front();
  if (firstUnbegun_ > 0) --firstUnbegun_;
  lock.unlock();
  space_.notify_one();
  return taken;
}

}  // namespace bytally
