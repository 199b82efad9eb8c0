#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "check/sum/byte_sum.h"
#include "check/base/file_failure.h"
#include "check/os/os_file.h"
#include "check/definition/sum_definition.h"

namespace bytally {

// The name of standard input among the files.
inline constexpr char16_t kStandardInput[] = u"-";

// What one check came to: the text the window would show ("1A2B", "溢出"),
// and why it failed when it failed.
struct CheckResult {
  enum class Kind { Sum, Overflow, Unreadable };
  Kind What = Kind::Sum;
  std::u16string Shown;
  std::u16string Reason;                      // for Overflow and Unreadable
  FailureKind Failure = FailureKind::System;  // why, for Unreadable
  std::uint64_t Value = 0;                    // for Sum
  bool NotRead = false;  // for Unreadable: the file itself could not be opened or read (not a bad image)
  // For Sum, when asked for: the file its name led to right after the check.
  std::optional<FileIdentity> Identity = std::nullopt;
};

// Why a file named on the command line or in a list could not be checked,
// in the command line's words, as GNU tools say it: where the system gave a
// reason for a file that is no regular file (ENXIO: /dev/tty with no
// terminal), that reason; for a folder, the system's "Is a directory".
std::u16string OperandReason(const std::u16string& file, const FileFailure& failure, Language language);

// Checks one file, a stream the user names, or standard input for "-", by
// the definition. Streams other than standard input are read with Streams::Read alone.
CheckResult CheckOne(const std::u16string& file, const SumDefinition& definition, unsigned threads, ReadBuffer& buffer,
                     OsFile::Streams streams);

}  // namespace bytally
