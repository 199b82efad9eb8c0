#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "check/os/os_file.h"
#include "check/base/result.h"

namespace bytally {

// The calls that tell whether a file was written while it was read, in one
// table of plain functions. The program never changes it; a test puts in a
// kernel of its own (stamps from a coarse clock, a writer it controls).
struct StatusCalls {
  FileStatus (*AtOpen)(const OsFile& file);       // the look the open took
  Result<FileStatus> (*Now)(const OsFile& file);  // a look now
  std::int64_t (*Clock)();                        // as FileStampClock
  void (*Pause)(std::int64_t nanoseconds);
  OsFile::Writers (*Watch)(OsFile& file);  // as OsFile::WatchForWriters
  bool (*EndWatch)(OsFile& file);          // as OsFile::EndWatch
  // A new open of path for a read again, the same file as file with the
  // same length (else ChangedWhileReading, as for a name that opens no more).
  Result<OsFile> (*Reopen)(const OsFile& file, const std::u16string& path);
};
StatusCalls& StatusCallTable();

// Whether a write at now could leave the stamps of status as they are: both
// are so close to now that the system's clock may still be in their tick.
// Stamps in whole seconds (FAT, HFS+) have a tick of a second or two.
bool StampsAreRecent(const FileStatus& status, std::int64_t now);

// What one read of the whole file came to, as much as the steady read needs
// of it: a finding of one state of the file (a sum, an overflow, an image or
// its bad record), with a print two readings of the same state share; a
// read that saw the file change; or a failure of the read itself.
struct ReadOutcome {
  enum class Kind { Finding, Changed, Failed };
  Kind What = Kind::Finding;
  std::uint64_t Print = 0;  // for a finding
};
using SteadyRead = std::function<ReadOutcome()>;

// Runs read until one read stands: the status is the same after the read
// as before it, its stamps were old enough before it that any write would
// have moved them, and, for a file of 256 KiB or more where the system
// tells (see WatchForWriters), no other open could write it during the read. A file written within
// the tick is read again once the clock has left it, and the two reads
// must agree. A file another open holds for writing is read once it lets
// go, waiting up to a second in all; one it holds still is trusted only
// when two reads of the same status agree. Every read again comes through a new
// open of path (file becomes it): a network or FUSE client may give the
// old descriptor the pages it cached of the state before. At most three
// reads. Ok: the outcome of the last read stands (its finding, or its own
// failure). A file that keeps changing, whose length changed, or that path
// no longer opens as the same file, is FailureKind::ChangedWhileReading; a
// failing status call is its failure.
[[nodiscard]] Done ReadWhileSteady(OsFile& file, const std::u16string& path, const SteadyRead& read);

// A total, an overflow or a failure, of one read of the whole file.
using ReadWhole = std::function<Result<std::uint64_t>()>;

// The total read gives when the file stood still while it ran (ReadWhileSteady).
[[nodiscard]] Result<std::uint64_t> SumWhileSteady(OsFile& file, const std::u16string& path, const ReadWhole& read);

}  // namespace bytally
