#include "check/sum/steady_read.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "check/sum/sum_kernel.h"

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

// A writer that holds the file open is waited for this long in all, looking this often.
constexpr std::int64_t kWriterWait = 1'000'000'000;
constexpr std::int64_t kWriterPause = 5'000'000;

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

// A read the file stood still for, though its stamps were too recent to show
// a write: its status and the print of its finding.
struct Unproven {
  bool Held = false;
  FileStatus Status;
  std::uint64_t Print = 0;
};

FileStatus OpeningStatus(const OsFile& file) { return file.StatusAtOpen(); }
Result<FileStatus> StatusNow(const OsFile& file) { return file.Status(); }
void Sleep(std::int64_t nanoseconds) { std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds)); }
// A shorter file is read in microseconds: a write of it that began before
// the read and outlasts it, unseen by the stamps, would have stalled for
// longer than their window. Below this the watch's four system calls would
// cost a fifth of the check of a small file.
constexpr std::uint64_t kWatchedFrom = 256 << 10;

OsFile::Writers Watch(OsFile& file) {
  return file.LengthAtOpen() < kWatchedFrom ? OsFile::Writers::Untold : file.WatchForWriters();
}
bool EndWatch(OsFile& file) { return file.EndWatch(); }

bool SameFile(const OsFile& file, const OsFile& fresh, const std::u16string& path) {
  std::optional<FileIdentity> mine = file.Identity();
  std::optional<FileIdentity> theirs = fresh.Identity();
  // Where a handle tells no identity (Windows), the name is compared with the open.
  if (!mine || !theirs) return file.IsSameFileAs(path);
  return *mine == *theirs;
}

Result<OsFile> FreshOpen(const OsFile& file, const std::u16string& path) {
  // The old open stays until the new one is compared: a FUSE node keeps its number while open.
  Result<OsFile> fresh = OsFile::OpenForCheck(path);
  if (!fresh.Ok()) return kChanged;
  bool same = SameFile(file, fresh.Value(), path) && fresh.Value().LengthAtOpen() == file.LengthAtOpen();
  if (!same) return kChanged;
  return fresh;
}

// Takes the watch for writers for a read, waiting while another open holds
// the file for writing, for as long as is left of the wait (what the wait
// took is taken from it): Open when one holds it still.
OsFile::Writers AwaitWriters(OsFile& file, std::int64_t& waitLeft) {
  StatusCalls& calls = StatusCallTable();
  while (true) {
    OsFile::Writers writers = calls.Watch(file);
    if (writers != OsFile::Writers::Open || waitLeft <= 0) return writers;
    calls.Pause(kWriterPause);
    waitLeft -= kWriterPause;
  }
}

// One read under the watch: whether another open held the file for writing
// at its start, and whether none opened it for writing during it.
struct Watched {
  ReadOutcome Outcome;
  bool WriterOpen = false;
  bool Alone = true;
};

Watched WatchedRead(OsFile& file, const SteadyRead& read, std::int64_t& waitLeft) {
  bool writerOpen = AwaitWriters(file, waitLeft) == OsFile::Writers::Open;
  Watched watched{read(), writerOpen};
  watched.Alone = StatusCallTable().EndWatch(file);
  return watched;
}

}  // namespace

StatusCalls& StatusCallTable() {
  static StatusCalls calls{OpeningStatus, StatusNow, FileStampClock, Sleep, Watch, EndWatch, FreshOpen};
  return calls;
}

bool StampsAreRecent(const FileStatus& status, std::int64_t now) {
  std::int64_t window = WindowOf(status);
  // A stamp far ahead of the clock (an unpacked archive) still moves on a write.
  return std::min(status.ModifiedNs, status.ChangedNs) > now - window &&
         std::max(status.ModifiedNs, status.ChangedNs) < now + window;
}

Done ReadWhileSteady(OsFile& file, const std::u16string& path, const SteadyRead& read) {
  StatusCalls& calls = StatusCallTable();
  FileStatus before = calls.AtOpen(file);
  std::int64_t lookedAt = calls.Clock();
  Unproven unproven;
  std::int64_t writerWaitLeft = kWriterWait;
  for (int reads = 1;; ++reads) {
    Watched watched = WatchedRead(file, read, writerWaitLeft);
    const ReadOutcome& outcome = watched.Outcome;
    if (outcome.What == ReadOutcome::Kind::Failed) return {};
    bool finding = outcome.What == ReadOutcome::Kind::Finding;
    BYTALLY_TRY(after, calls.Now(file));
    bool stood = after == before && watched.Alone;
    // The read saw a change its stamps missed: no later read can be trusted either.
    if (!finding && stood) return kChanged;
    bool steady = finding && stood;
    bool repeats = unproven.Held && unproven.Status == before && unproven.Print == outcome.Print;
    bool agrees = !unproven.Held || unproven.Status != before || repeats;
    // A write under way when the read began moved the stamps before it, and
    // may go on through it: with a writer open, only a read alike stands.
    bool proven = !StampsAreRecent(before, lookedAt) && (watched.WriterOpen ? repeats : agrees);
    if (steady && proven) return {};
    // Exactly the bytes there at the open are read: a new length is no state of those.
    if (after.Length != file.LengthAtOpen() || reads == kMostReads) return kChanged;
    unproven = Unproven{steady, before, outcome.Print};
    WaitPastStamps(after);
    BYTALLY_TRY(fresh, calls.Reopen(file, path));
    file = std::move(fresh);
    BYTALLY_TRY(again, calls.Now(file));
    before = again;
    lookedAt = calls.Clock();
  }
}

Result<std::uint64_t> SumWhileSteady(OsFile& file, const std::u16string& path, const ReadWhole& read) {
  // An overflow is a finding too: the same state overflows on every read.
  // Its print is a total no file reaches (see kNoCeiling).
  constexpr std::uint64_t kOverflowPrint = kNoCeiling;
  std::optional<Result<std::uint64_t>> last;
  BYTALLY_TRY_DONE(ReadWhileSteady(file, path, [&] {
    last = read();
    if (last->Ok()) return ReadOutcome{ReadOutcome::Kind::Finding, last->Value()};
    switch (last->Failure().Kind) {
      case FailureKind::SumOverflow: return ReadOutcome{ReadOutcome::Kind::Finding, kOverflowPrint};
      case FailureKind::ChangedWhileReading: return ReadOutcome{ReadOutcome::Kind::Changed};
      default: return ReadOutcome{ReadOutcome::Kind::Failed};
    }
  }));
  return std::move(*last);
}

}  // namespace bytally
