#include "check/steady_read.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace bytally {
namespace {

// Longer than the tick of any system's clock (Linux: up to 10 ms) with room
// for a write that stamped the file just before the open and still copies.
constexpr std::int64_t kStampWindow = 20'000'000;
// FAT stamps writes to two seconds.
constexpr std::int64_t kWholeSecondStampWindow = 3'000'000'000;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int kMostReads = 3;
constexpr int kMostPauses = 4;
constexpr std::int64_t kShortestPause = 1'000'000;

const FileFailure kChanged{FailureKind::ChangedWhileReading, 0};

std::int64_t WindowOf(const FileStatus& status) {
  bool wholeSeconds = status.ModifiedNs % kNanosecondsPerSecond == 0 && status.ChangedNs % kNanosecondsPerSecond == 0;
  return wholeSeconds ? kWholeSecondStampWindow : kStampWindow;
}

// Waits until both stamps of status are older than their window.
void WaitPastStamps(const FileStatus& status) {
  StatusCalls& calls = StatusCallTable();
  std::int64_t until = std::min(status.ModifiedNs, status.ChangedNs) + WindowOf(status);
  // The clock may lag the stamps by a tick, or be set back meanwhile: a few
  // pauses, each at most a window, and the check goes on.
  for (int pause = 0; pause < kMostPauses; ++pause) {
    std::int64_t now = calls.Clock();
    if (now >= until) return;
    calls.Pause(std::clamp(until - now, kShortestPause, WindowOf(status)));
  }
}

// An outcome that one state of the file has: its sum or its overflow.
bool IsFinding(const Result<std::int32_t>& outcome) {
  return outcome.Ok() || outcome.Failure().Kind == FailureKind::SumOverflow;
}

// A read the file stood still for, though its stamps were too recent to show
// a write: its status and its finding (a sum, or none for an overflow).
struct Unproven {
  bool Held = false;
  FileStatus Status;
  bool Summed = false;
  std::int32_t Sum = 0;
  bool Agrees(const Result<std::int32_t>& outcome) const {
    return outcome.Ok() == Summed && (!Summed || outcome.Value() == Sum);
  }
};

FileStatus OpeningStatus(const OsFile& file) { return file.StatusAtOpen(); }
Result<FileStatus> StatusNow(const OsFile& file) { return file.Status(); }
void Sleep(std::int64_t nanoseconds) { std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds)); }

}  // namespace

StatusCalls& StatusCallTable() {
  static StatusCalls calls{OpeningStatus, StatusNow, FileStampClock, Sleep};
  return calls;
}

bool StampsAreRecent(const FileStatus& status, std::int64_t now) {
  std::int64_t window = WindowOf(status);
  // A stamp far ahead of the clock (an unpacked archive) still moves on a write.
  return std::min(status.ModifiedNs, status.ChangedNs) > now - window &&
         std::max(status.ModifiedNs, status.ChangedNs) < now + window;
}

Result<std::int32_t> SumWhileSteady(const OsFile& file, const ReadWhole& read) {
  StatusCalls& calls = StatusCallTable();
  FileStatus before = calls.AtOpen(file);
  std::int64_t lookedAt = calls.Clock();
  Unproven unproven;
  for (int reads = 1;; ++reads) {
    Result<std::int32_t> outcome = read();
    if (!IsFinding(outcome) && outcome.Failure().Kind != FailureKind::ChangedWhileReading) return outcome;
    Result<FileStatus> after = calls.Now(file);
    if (!after.Ok()) return after.Failure();
    bool stood = after.Value() == before;
    // The read saw a change its stamps missed: no later read can be trusted either.
    if (!IsFinding(outcome) && stood) return outcome;
    bool steady = IsFinding(outcome) && stood;
    bool agrees = !unproven.Held || unproven.Status != before || unproven.Agrees(outcome);
    if (steady && !StampsAreRecent(before, lookedAt) && agrees) return outcome;
    // Exactly the bytes there at the open are read: a new length is no state of those.
    if (after.Value().Length != file.LengthAtOpen() || reads == kMostReads) return kChanged;
    unproven = Unproven{steady, before, outcome.Ok(), outcome.Ok() ? outcome.Value() : 0};
    WaitPastStamps(after.Value());
    Result<FileStatus> again = calls.Now(file);
    if (!again.Ok()) return again.Failure();
    before = again.Value();
    lookedAt = calls.Clock();
  }
}

}  // namespace bytally
