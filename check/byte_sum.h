#pragma once

#include <cstdint>
#include <string>

#include "check/file_failure.h"

namespace bytally {

class OsFile;

enum class SumStatus { Done, SumOverflow, FileFailed };

struct SumOutcome {
  SumStatus Status = SumStatus::Done;
  FileFailure Failure;  // meaningful when Status is FileFailed
};

// Adds every byte of the regular file at path to RunningSum. The length is
// taken once on opening; exactly that many bytes are read, so bytes appended
// later are left out and a file that ends early is a failure. On SumOverflow
// RunningSum keeps its value before the byte that would pass kMaxSum.
SumOutcome ByteSum(const std::u16string& path, std::int32_t& RunningSum);

// The same over an open stream of unknown length, read to its end.
SumOutcome ByteSumOfStream(OsFile& stream, std::int32_t& RunningSum);

// Upper-case hexadecimal without leading zeros: 0 gives "0", 171 "AB".
std::u16string FormatSumText(std::int32_t sum);

}  // namespace bytally
