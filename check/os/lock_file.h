#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/base/result.h"

namespace bytally {

// How long a save waits for another writer of the report at its lock file:
// far longer than any writer holds it (one batch of records, milliseconds),
// so that only a writer that hangs or is gone makes a save fail.
inline constexpr std::chrono::milliseconds kLockFileWait{30000};
// How long a save waits at the report's own lock (flock, Windows' share
// mode), which it takes only with the lock file held or where none is made.
inline constexpr std::chrono::milliseconds kReportLockWait{2000};
// How often a waiting save looks again.
inline constexpr std::chrono::milliseconds kReportLockRetry{20};

// The system's calls for a lock file: a name that exists whole or not at
// all, holding a short text that others read back. How long to wait for one
// and when to take one over are the caller's rules.
class LockFile {
 public:
  // Why no lock file was made.
  enum class Refusal {
    Exists,        // another holds the name
    CannotBeHere,  // no file can be made there: a folder the user may not write, a read-only system, a long name
    Failed,        // any other error, see SystemError
  };
  struct NotMade {
    Refusal Why = Refusal::Failed;
    int SystemError = 0;
  };

  LockFile() = default;
  ~LockFile();
  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Makes the lock file at path holding text, whole or not at all: the text
  // goes into a file of a name of its own beside path, which is then linked
  // to path, refused when path exists; so no one ever reads a lock file
  // part-written. Where the file system links no files, the file is renamed
  // to path, never over another.
  [[nodiscard]] static Result<LockFile, NotMade> Create(const std::u16string& path, std::string_view text);
  // Puts a lock file holding text in the place of the one at path in one
  // step, if that one says exactly said (a holder judged gone): the name is
  // never free between them, so no other writer takes it meanwhile. Exists
  // when it says anything else by then, or is gone. Take it with the
  // take-over guard held, so that two writers never replace one lock.
  [[nodiscard]] static Result<LockFile, NotMade> TakeOver(const std::u16string& path, std::string_view said,
                                                          std::string_view text);
  // Whether a lock file is held.
  bool Held() const { return held_; }
  // What the held lock file says.
  const std::string& Text() const { return text_; }
  // Puts text in place of what the held lock file says. Where the two are
  // as long and differ only in their last line, it is written over in
  // place (a reader may see part of either there while this holder runs);
  // else the file is replaced whole: a reader sees the old text or the
  // new one, never a mix, and never no file.
  [[nodiscard]] Done Rewrite(std::string_view text);
  // Removes the lock file if it still says what this wrote: one a user
  // removed and another writer made since stays. The system's error when
  // the name stays though it was ours.
  [[nodiscard]] Done Remove();
  // Lets go of the lock file without removing it (the run is being ended
  // as though killed, in a test).
  void Forget() { held_ = false; }

 private:
  // The lock file at path, made or taken over, holding text.
  static LockFile Held(const std::u16string& path, std::string_view text);

  std::u16string path_;
  std::string text_;
  bool held_ = false;
};

// What the lock file at path says, at most maxBytes of it, read without
// waiting and never through a link: Missing when there is none.
Result<std::string> ReadLockFile(const std::u16string& path, std::size_t maxBytes);

// Removes the name at path, whatever it is now; a name already gone is no fault.
void RemoveLockFile(const std::u16string& path);

// Who a process is, as a lock file records it: enough to tell from
// anywhere, later, whether that very process still runs.
struct ProcessStamp {
  std::string System;   // "linux", "windows", "posix"
  std::string Host;     // the host's name, "?" when the system gives none
  std::string Machine;  // the installation's own id (Linux: /etc/machine-id), "" when none
  std::string Boot;     // the id of this boot of the machine, "" where there is none
  std::string Space;    // the process-number namespace, "" where there is none
  std::uint64_t Pid = 0;
  std::uint64_t Start = 0;  // when the process started, in the system's own unit
};

// This process's stamp.
const ProcessStamp& ThisProcessStamp();

// Whether the process numbered pid of this machine, boot and namespace still
// runs and is the one that started at start: false for a number no process
// has, for a process that has ended (a zombie too) and for another process
// that got the number since.
bool ProcessRuns(std::uint64_t pid, std::uint64_t start);

// Whether there is a file at path that is no regular file (a device, a folder).
bool IsThereAndNoRegularFile(const std::u16string& path);

// The name path leads to with every link followed, its folder made
// absolute: two names of one file give the same name. A name that does not
// exist yet keeps its last part (a link to nothing, its target's). Where the
// system can't tell, path as given.
std::u16string ResolvedPath(const std::u16string& path);

}  // namespace bytally
