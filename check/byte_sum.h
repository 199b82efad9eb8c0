#pragma once

#include <cstdint>
#include <span>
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
// later are left out and a file that ends early is a failure. A file the
// system gives length 0 (procfs and the like) is read to its end. On SumOverflow
// RunningSum keeps its value before the byte that would pass kMaxSum.
// Big files are read in slices on SumThreads() threads, with the very same result.
SumOutcome ByteSum(const std::u16string& path, std::int32_t& RunningSum);

// The page-aligned block a check reads into; one a thread serves a whole run.
class ReadBuffer {
 public:
  ReadBuffer();
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  std::span<unsigned char> Block();

 private:
  unsigned char* block_;
};

// The same on at most threads threads, reading into buffer; 1 reads the file
// in order on the caller's thread.
SumOutcome ByteSum(const std::u16string& path, std::int32_t& RunningSum, unsigned threads, ReadBuffer& buffer);

// The threads a big file is read on: the machine's cores, up to where more stop paying.
unsigned SumThreads();

// The same over an open stream of unknown length, read to its end.
SumOutcome ByteSumOfStream(OsFile& stream, std::int32_t& RunningSum);

// Upper-case hexadecimal without leading zeros: 0 gives "0", 171 "AB".
std::u16string FormatSumText(std::int32_t sum);

}  // namespace bytally
