#include "cli/parallel_checks.h"

#include <algorithm>

#include "check/os_file.h"
#include "check/thread_start.h"

namespace bytally {

ParallelChecks::ParallelChecks(const std::vector<std::u16string>& files, const SumDefinition& definition,
                               OsFile::Streams streams)
    : files_(files),
      definition_(definition),
      streams_(streams),
      results_(files.size()),
      ready_(new std::atomic<bool>[files.size()]) {
  for (std::size_t i = 0; i < files.size(); ++i) ready_[i] = false;
  unsigned workers = static_cast<unsigned>(std::min<std::size_t>(SumThreads(), files.size()));
  // A single file gets every thread to itself; several share them out.
  perFile_ = files.size() == 1 ? SumThreads() : std::max(1u, SumThreads() / std::max(1u, workers));
  if (files.size() < 2) return;
  // With no worker at all, Take checks each file itself.
  for (unsigned w = 0; w < workers; ++w) {
    if (!TryStartThread(workers_, [this] { Work(); })) break;
  }
}

ParallelChecks::~ParallelChecks() {
  {
    std::lock_guard lock(sleep_);
    stop_ = true;
  }
  roomAhead_.notify_all();
  workers_.clear();  // joins
}

CheckResult ParallelChecks::Take(std::size_t index) {
  CheckResult result;
  if (workers_.empty() || files_[index] == kStandardInput) {
    result = CheckOne(files_[index], definition_, perFile_, buffer_, streams_);
  } else {
    if (!ready_[index].load()) {
      // Said before the flag is looked at again: a worker that sets it after
      // that look sees this and wakes the caller.
      std::unique_lock lock(sleep_);
      awaited_ = index;
      resultReady_.wait(lock, [&] { return ready_[index].load(); });
      awaited_ = kNone;
    }
    result = std::move(results_[index]);
  }
  taken_ = index + 1;
  // Waiting workers are woken once every kWakeEvery results, not for each.
  if ((index + 1) % kWakeEvery == 0 && waiting_ > 0) {
    { std::lock_guard lock(sleep_); }
    roomAhead_.notify_all();
  }
  return result;
}

// Sleeps until the caller has taken enough results for index to be checked; false when stopped.
bool ParallelChecks::RoomFor(std::size_t index) {
  if (index < taken_ + kAhead) return true;
  std::unique_lock lock(sleep_);
  ++waiting_;
  roomAhead_.wait(lock, [&] { return stop_ || index < taken_ + kAhead; });
  --waiting_;
  return !stop_;
}

// One read buffer a worker, for the whole run.
void ParallelChecks::Work() {
  ReadBuffer buffer;
  while (!stop_) {
    std::size_t index = next_.fetch_add(1);
    if (index >= files_.size() || !RoomFor(index)) return;
    if (files_[index] == kStandardInput) continue;
    results_[index] = CheckOne(files_[index], definition_, perFile_, buffer, streams_);
    ready_[index] = true;
    if (awaited_ == index) {
      // Taken, the lock means the caller is asleep or has not yet looked again.
      { std::lock_guard lock(sleep_); }
      resultReady_.notify_one();
    }
  }
}

}  // namespace bytally
