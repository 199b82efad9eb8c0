#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/base/language.h"
#include "check/base/result.h"
#include "check/os/lock_file.h"

namespace bytally {

// A write a writer said it was making when it held the lock last: where in
// the report it began, how long it was, and its first bytes.
struct AnnouncedWrite {
  std::uint64_t At = 0;
  std::uint64_t Length = 0;
  std::string Head;
};

// Who holds a report's lock, as its lock file says, and what can be told of it from here.
struct LockHolder {
  enum class State { Running, Gone, Unknown };
  State Is = State::Unknown;
  std::optional<ProcessStamp> Stamp;      // none for a lock file this program can't read
  std::optional<AnnouncedWrite> Writing;  // the write it said it was making
};

// Reads what a lock file says: its holder and the write it announced. A
// holder of this machine, boot and process-number namespace is Running or
// Gone (a process that ended, a zombie, a number reused since or impossible,
// or from before a reboot of this machine); any other is Unknown (another
// host, another namespace, another system, words this program didn't write).
LockHolder JudgeLockText(std::string_view text);

// The lock file beside a report, "REPORT.lock", beside the report's real
// name, so that every name of one report takes one lock. Every writer takes
// it for each batch of records it appends, on every system and every mount:
// each client that reaches the report's name reaches it too.
class ReportLock {
 public:
  ReportLock() = default;
  ~ReportLock();
  ReportLock(ReportLock&& other) noexcept;
  ReportLock(const ReportLock&) = delete;
  ReportLock& operator=(ReportLock&& other) noexcept;
  ReportLock& operator=(const ReportLock&) = delete;

  // Takes the report's lock file, waiting up to wait for a writer that
  // holds it. A lock left by a holder that is gone is taken over (by one
  // writer alone, under a guard taken the same way). After the wait:
  // LockHeld for a holder still running, LockLeft for one that can't be
  // judged from here. Where no lock file can be made beside the report (a
  // folder the user may not write, a read-only system, a name too long for
  // one) nothing is held (Held() false), as for a report that is a device.
  [[nodiscard]] static Result<ReportLock> Take(const std::u16string& reportPath,
                                               std::chrono::milliseconds wait = kLockFileWait);
  // Whether a lock file is held.
  bool Held() const { return file_.Held(); }
  // The write a holder that was gone had announced, when this lock was taken over from it.
  const std::optional<AnnouncedWrite>& LeftWrite() const { return left_; }
  // Says in the lock file, whole, where the next write goes: at, bytes long,
  // beginning with bytes' first few; a later taker cuts off exactly that
  // write, cut short, should this writer be killed in it.
  [[nodiscard]] Done Announce(std::uint64_t at, std::string_view bytes);
  // Removes the lock file if this holds it; LockNotRemoved when it stays.
  [[nodiscard]] Done Release();
  // Lets go without removing the lock file, as a killed writer would (for tests).
  void Abandon() { file_.Forget(); }

 private:
  LockFile file_;
  std::string identity_;
  std::optional<AnnouncedWrite> left_;
};

// Removes the report's lock file if this very process holds it: for a run
// ended by a signal between taking the lock and writing under it. Safe to
// call from any thread; touches no ReportLock.
void LetGoOfOwnLock(const std::u16string& reportPath);

// The lock file's name for a report: beside its real name.
std::u16string ReportLockPath(const std::u16string& reportPath);

// The file a lock failure is about, whose name the message gives: the lock
// file, or the take-over guard beside it.
std::u16string LockFailurePath(const FileFailure& failure, const std::u16string& reportPath);

// Whether the failure is about the lock file, whose name the message then gives.
bool IsLockFailure(const FileFailure& failure);

// Who the report's lock file names, for a message ("it names process 4242
// on host build-7, system linux"); empty when there is none or it says
// nothing this program wrote.
std::u16string DescribeLockHolder(const std::u16string& reportPath, Language language);

}  // namespace bytally
