#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check/byte_sum.h"
#include "check/os_file.h"
#include "check/sum_definition.h"
#include "cli/check_one.h"

namespace bytally {

// Checks the files on several threads while the caller takes the results in
// their order. Standard input is read by the caller, in its turn, so it is
// read once and in order. Each result has a flag of its own to wait on, so a
// finished check wakes the caller alone.
class ParallelChecks {
 public:
  ParallelChecks(const std::vector<std::u16string>& files, const SumDefinition& definition, OsFile::Streams streams);
  ~ParallelChecks();
  ParallelChecks(const ParallelChecks&) = delete;
  ParallelChecks& operator=(const ParallelChecks&) = delete;

  // The result of files[index]; taken once each, in order.
  CheckResult Take(std::size_t index);

 private:
  // Workers keep at most this many results ahead of the caller, so the
  // sums and reasons held at once stay few; the table of results itself has
  // one small entry a file, emptied as each is taken.
  static constexpr std::size_t kAhead = 256;
  // Smaller than kAhead, so a waiting worker is always woken in time.
  static constexpr std::size_t kWakeEvery = 32;

  void Work();

  const std::vector<std::u16string>& files_;
  SumDefinition definition_;
  OsFile::Streams streams_;
  std::vector<CheckResult> results_;
  std::unique_ptr<std::atomic<bool>[]> ready_;
  unsigned perFile_ = 1;
  ReadBuffer buffer_;  // the caller's
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> taken_{0};
  std::atomic<int> waiting_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::jthread> workers_;
};

}  // namespace bytally
