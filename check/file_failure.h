#pragma once

#include <string>

namespace bytally {

// Why a file could not be read or written. The kinds the user meets most
// often get a reason of our own; anything else keeps the system's error code
// and is described with the system's own message.
enum class FailureKind {
  Missing,              // no such file or folder
  NoAccess,             // permission denied
  NotRegularFile,       // a directory, FIFO, socket or device
  HeldByWriter,         // another process holds the file for writing
  ChangedWhileReading,  // the file ended before its length was read
  ReportHeldByWriter,   // another process keeps writing the report
  FolderMissing,        // the report's folder does not exist
  NotEncodable,         // the record's text can't be written in the report's encoding
  System,               // any other error, see SystemError
};

struct FileFailure {
  FailureKind Kind = FailureKind::System;
  int SystemError = 0;  // errno on POSIX, GetLastError() on Windows
};

// The reason in the words the user reads, e.g. "文件不存在".
std::u16string FailureReason(const FileFailure& failure);

}  // namespace bytally
