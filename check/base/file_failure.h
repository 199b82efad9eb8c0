#pragma once

namespace bytally {

// What went wrong with a file, the same on every system. The kinds the user
// meets most often get a reason of our own; anything else keeps the system's
// error code and is described with the system's own message.
enum class FailureKind {
  Missing,              // no such file or folder
  NoAccess,             // permission denied
  NotRegularFile,       // a directory, FIFO, socket or device
  HeldByOther,          // another process holds the file and keeps us out
  ChangedWhileReading,  // the file ended before its length was read
  NotEncodable,         // the record's text can't be written in the report's encoding
  NameHasLineBreak,     // a path with a line break would split the record
  IsTheCheckedFile,     // the report picked is the very file being checked
  NotText,              // the report picked holds bytes no text file has (a NUL)
  NotUndone,            // a write failed and cutting the file back failed too
  DanglingLink,         // the report's name is a symbolic link to a file that does not exist
  PathTooLong,          // the recorded path is longer than the system can open
  SumOverflow,          // the file's bytes add up to more than kMaxSum
  LockUnsupported,      // the report's file system has no file locks
  LockHeld,             // the report's lock file is held by a writer that is still running
  LockLeft,             // the report's lock file is held by a writer that can't be known to be gone
  RecordDamaged,        // a record read back is not what went in: another client wrote over it
  LockGuardLeft,        // a take-over guard beside the lock file was left by a writer that can't be judged
  LockNotRemoved,       // the records went in, but the report's lock file could not be removed
  LockNotMade,          // the report's lock file could not be made, see SystemError
  Stopped,              // the read was stopped before its end: the window closed or a later check began
  System,               // any other error, see SystemError
};

struct FileFailure {
  FailureKind Kind = FailureKind::System;
  int SystemError = 0;  // errno on POSIX, GetLastError() on Windows
};

// Whether a record was refused for the checked file's own name (a line
// break, a character the report's encoding lacks, a path too long to open
// again): that is said against the checked file in every face, not the report.
bool IsAboutTheCheckedName(const FileFailure& failure);

}  // namespace bytally
