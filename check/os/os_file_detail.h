#pragma once

// What the POSIX and the Windows file layers share; used by os_file_*.cpp and lock_file_*.cpp only.

#include <chrono>
#include <string>
#include <thread>

#include "check/base/file_failure.h"
#include "check/os/lock_file.h"

namespace bytally::os_detail {

using bytally::kReportLockRetry;
using bytally::kReportLockWait;
// How often a save opens the report's name again when the file it waited on
// was removed meanwhile (by a first save that failed).
constexpr int kReopenAttempts = 8;

#ifndef _WIN32
// Writing past RLIMIT_FSIZE must fail with EFBIG, not end the process.
void IgnoreFileSizeSignal();
#else
// The full form of path, relative to the current folder; "" when the system can't give one.
std::u16string FullPath(const std::u16string& path);
// The path as the system's file calls take it: past MAX_PATH characters, its full \\?\ form.
std::u16string SystemPath(const std::u16string& path);
#endif

inline FileFailure Failure(FailureKind kind, int code = 0) { return FileFailure{kind, code}; }

// Retries attempt until it succeeds or the wait runs out, for systems where
// the wait cannot be left to the kernel.
template <typename Attempt>
bool RetryWhileBusy(Attempt attempt) {
  auto deadline = std::chrono::steady_clock::now() + kReportLockWait;
  while (true) {
    if (attempt()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kReportLockRetry);
  }
}

}  // namespace bytally::os_detail
