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
  stop_ = true;
  taken_.fetch_add(kAhead);
  taken_.notify_all();
  workers_.clear();  // joins
}

CheckResult ParallelChecks::Take(std::size_t index) {
  CheckResult result;
  if (workers_.empty() || files_[index] == kStandardInput) {
    result = CheckOne(files_[index], definition_, perFile_, buffer_, streams_);
  } else {
    ready_[index].wait(false);
    result = std::move(results_[index]);
  }
  taken_.store(index + 1);
  // Waiting workers are woken once every kWakeEvery results, not for each.
  if ((index + 1) % kWakeEvery == 0 && waiting_.load() > 0) taken_.notify_all();
  return result;
}

// One read buffer a worker, for the whole run.
void ParallelChecks::Work() {
  ReadBuffer buffer;
  while (!stop_) {
    std::size_t index = next_.fetch_add(1);
    if (index >= files_.size()) return;
    for (std::size_t taken = taken_.load(); index >= taken + kAhead && !stop_; taken = taken_.load()) {
      waiting_.fetch_add(1);
      taken_.wait(taken);
      waiting_.fetch_sub(1);
    }
    if (stop_) return;
    if (files_[index] == kStandardInput) continue;
    results_[index] = CheckOne(files_[index], definition_, perFile_, buffer, streams_);
    ready_[index].store(true);
    ready_[index].notify_one();
  }
}

}  // namespace bytally
