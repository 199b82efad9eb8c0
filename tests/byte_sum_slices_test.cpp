// Big files are summed in slices on several threads; the result must be the
// one adding a byte at a time with the limit tested before each gives,
// wherever the limit falls: in any slice, on a slice border, inside a block.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "check/byte_sum.h"
#include "check/sum_kernel.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "tests/syscall_faults.h"
#endif

namespace bytally {
namespace {

using testing::TempDir;
using testing::U16;

constexpr std::uint64_t kLength = std::uint64_t{40} << 20;  // above the size where slicing starts
constexpr std::uint64_t kBlock = 128 * 1024;
constexpr unsigned kThreads = 4;
// With four threads the slices are 10 MiB each, a whole number of blocks.
constexpr std::uint64_t kSlice = kLength / kThreads;

// A run of equal bytes in a file that is zero elsewhere.
struct ByteRun {
  std::uint64_t offset;
  std::uint64_t count;
  unsigned char value;
};

struct Expected {
  SumStatus status;
  std::int32_t sum;
};

// The byte model: every byte added in order, the limit tested before each.
Expected Model(const std::vector<ByteRun>& runs, std::int32_t start) {
  std::int64_t sum = start;
  for (const ByteRun& run : runs) {
    if (run.value == 0) continue;
    std::int64_t room = (kMaxSum - sum) / run.value;
    if (static_cast<std::uint64_t>(room) < run.count)
      return {SumStatus::SumOverflow, static_cast<std::int32_t>(sum + room * run.value)};
    sum += static_cast<std::int64_t>(run.count) * run.value;
  }
  return {SumStatus::Done, static_cast<std::int32_t>(sum)};
}

std::filesystem::path MakeFile(const TempDir& dir, const std::vector<ByteRun>& runs) {
  auto path = dir / "image.bin";
  std::filesystem::remove(path);
  { std::ofstream create(path, std::ios::binary); }
  std::filesystem::resize_file(path, kLength);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const ByteRun& run : runs) {
    out.seekp(static_cast<std::streamoff>(run.offset));
    out << std::string(run.count, static_cast<char>(run.value));
  }
  return path;
}

// 0xFF bytes that reach the limit at exactly the byte `at` (0-based in the file).
ByteRun CrossingAt(std::uint64_t at) {
  constexpr std::uint64_t kFitting = kMaxSum / 0xFF;  // 8,421,504 bytes of 0xFF still fit
  return ByteRun{at - kFitting, kFitting + 1000, 0xFF};
}

TEST(ByteSumSlices, AgreeWithTheByteModelWhereverTheLimitFalls) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<ByteRun> runs;
    std::int32_t start;
  } cases[] = {
      {"no overflow, bytes in every slice",
       {{5, 1000, 0x01}, {kSlice - 1, 2, 0xFF}, {2 * kSlice + 77, 4096, 0x80}, {kLength - 1, 1, 0x7F}},
       0},
      {"exactly the largest sum", {{3 * kSlice, 8421504, 0xFF}, {kLength - 1, 1, 0x7F}}, 0},
      {"limit in slice 0", {CrossingAt(kSlice - 12345)}, 0},
      {"limit in slice 1", {CrossingAt(kSlice + 4 * kBlock + 3)}, 0},
      {"limit in slice 2", {CrossingAt(2 * kSlice + 999)}, 0},
      {"limit in the last slice", {CrossingAt(kLength - 17)}, 0},
      {"limit on the first byte of a slice", {CrossingAt(2 * kSlice)}, 0},
      {"limit on the last byte of a slice", {CrossingAt(2 * kSlice - 1)}, 0},
      {"limit on a block border", {CrossingAt(kSlice + 7 * kBlock)}, 0},
      {"limit inside a block", {CrossingAt(kSlice + 7 * kBlock + 4095)}, 0},
      {"an earlier slice's bytes decide, a later one alone would overflow",
       {{100, 3000000, 0xFF}, {3 * kSlice, 9000000, 0xFF}},
       0},
      {"a running sum carried in", {{kSlice + 10, 100, 0x02}}, kMaxSum - 150},
      {"random-like bytes overflow early", {{0, kLength, 0x80}}, 0},
  };
  for (const auto& c : cases) {
    auto path = MakeFile(dir, c.runs);
    Expected expected = Model(c.runs, c.start);
    for (unsigned threads : {1u, kThreads, 7u}) {
      ReadBuffer buffer;
      std::int32_t sum = c.start;
      SumOutcome outcome = ByteSum(U16(path), sum, threads, buffer);
      EXPECT_EQ(outcome.Status, expected.status) << c.name << ", " << threads << " threads";
      EXPECT_EQ(sum, expected.sum) << c.name << ", " << threads << " threads";
    }
  }
}

#ifndef _WIN32
// A file rewritten in place while it is summed: the slice where the first
// read saw the limit passed is read again and now gives other bytes (zeros).
// That is a file changed under the read, never a sum; one thread reads each
// byte once and sums what it read.
TEST(ByteSumSlices, ASliceThatReadsDifferentlyTheSecondTimeIsAChangedFile) {
  TempDir dir;
  // Zeros after the run that crosses the limit: later slices add nothing,
  // so the slice that the first read blames is the same on any timing.
  auto path = MakeFile(dir, {CrossingAt(kSlice + kBlock)});
  const struct {
    unsigned threads;
    SumStatus status;
  } cases[] = {{1, SumStatus::SumOverflow}, {2, SumStatus::FileFailed}, {7, SumStatus::FileFailed}};
  for (const auto& c : cases) {
    testing::ZeroRereadsOf(path.string());
    std::int32_t sum = 0;
    ReadBuffer buffer;
    SumOutcome outcome = ByteSum(U16(path), sum, c.threads, buffer);
    testing::ZeroRereadsOf("");
    EXPECT_EQ(outcome.Status, c.status) << c.threads << " threads";
    if (c.status == SumStatus::FileFailed) {
      EXPECT_EQ(outcome.Failure.Kind, FailureKind::ChangedWhileReading) << c.threads << " threads";
    }
  }
}

// The system refuses every thread (a container's pids limit): the slices are
// read on the caller's thread, with the result of the byte model. The window
// takes this road for every file of 8 MiB or more.
TEST(ByteSumSlices, RefusedThreadsGiveTheSameResult) {
  TempDir dir;
  const std::vector<ByteRun> runs[] = {{CrossingAt(kSlice + kBlock)}, {ByteRun{kSlice - 10, 1000, 0x7F}}};
  for (const auto& r : runs) {
    auto path = MakeFile(dir, r);
    Expected expected = Model(r, 0);
    testing::RefuseThreads(true);
    std::int32_t sum = 0;
    ReadBuffer buffer;
    SumOutcome outcome = ByteSum(U16(path), sum, 7, buffer);
    testing::RefuseThreads(false);
    EXPECT_EQ(outcome.Status, expected.status);
    EXPECT_EQ(sum, expected.sum);
  }
}
#endif

}  // namespace
}  // namespace bytally
