// Whether a read is trusted, judged through a kernel of the test's own: its
// stamps, its clock and its pauses replace the system's in StatusCallTable().
#include "check/sum/steady_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "check/sum/byte_sum.h"
#include "tests/support/failure_text.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::TempDir;
using testing::U16;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kHour = 3'600'000 * kMs;
constexpr std::int64_t kStart = 1'800'000'000'000 * kMs;  // a moment in 2027
constexpr std::uint64_t kLength = 0;                      // as a closed OsFile has it
const FileFailure kChanged{FailureKind::ChangedWhileReading, 0};
const FileFailure kOverflow{FailureKind::SumOverflow, 0};
const FileFailure kBroken{FailureKind::System, 5};

// The test's kernel: a clock that only pauses move, and stamps that move
// only when the test says (a coarse clock leaves them as they are).
struct Kernel {
  std::int64_t now = kStart;
  FileStatus stamps;
  bool stampsMoveAtEachLook = false;
  bool growsAtEachLook = false;
  int looks = 0;
  int pauses = 0;
  int opens = 0;  // new opens for reads again
};
Kernel* kernel = nullptr;

class SteadyRead : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = &fake;
    StatusCallTable() = StatusCalls{[](const OsFile&) { return kernel->stamps; },
                                    [](const OsFile&) -> Result<FileStatus> {
                                      ++kernel->looks;
                                      if (kernel->stampsMoveAtEachLook)
                                        kernel->stamps.ModifiedNs = kernel->stamps.ChangedNs = kernel->now++;
                                      if (kernel->growsAtEachLook) ++kernel->stamps.Length;
                                      return kernel->stamps;
                                    },
                                    [] { return kernel->now; },
                                    [](std::int64_t nanoseconds) {
                                      ++kernel->pauses;
                                      kernel->now += nanoseconds;
                                    },
                                    real.Watch,
                                    real.EndWatch,
                                    real.Reopen};
  }
  void TearDown() override {
    StatusCallTable() = real;
    kernel = nullptr;
  }
  Kernel fake;
  const StatusCalls real = StatusCallTable();
  OsFile file;
};

FileStatus StampedAt(std::int64_t at) { return FileStatus{kLength, at, at}; }

bool SameOutcome(const Result<std::uint64_t>& a, const Result<std::uint64_t>& b) {
  if (a.Ok() || b.Ok()) return a.Ok() && b.Ok() && a.Value() == b.Value();
  return a.Failure().Kind == b.Failure().Kind;
}

TEST_F(SteadyRead, TrustsAReadOnlyWhenAWriteWouldHaveMovedTheStamps) {
  const struct {
    const char* name;
    FileStatus atOpen;
    bool moving;
    bool growing;
    std::vector<Result<std::uint64_t>> reads;  // what each read gives
    Result<std::uint64_t> expected;
    int readsMade;
  } cases[] = {
      {"an old file is read once", StampedAt(kStart - kHour), false, false, {5}, 5, 1},
      {"an old file's overflow", StampedAt(kStart - kHour), false, false, {kOverflow}, kOverflow, 1},
      {"a failing read says why", StampedAt(kStart - kHour), false, false, {kBroken}, kBroken, 1},
      {"stamps far ahead of the clock still move", StampedAt(kStart + kHour), false, false, {5}, 5, 1},
      // Stamped in this tick, and a write during the first read left the
      // stamps as they were: the reads past the tick give the state after.
      {"a write the coarse stamps missed", StampedAt(kStart - 1), false, false, {9, 7, 7}, 7, 3},
      {"a recent file read twice alike", StampedAt(kStart), false, false, {5, 5}, 5, 2},
      {"whole-second stamps 2 s old are recent", StampedAt(kStart - 2000 * kMs), false, false, {5, 5}, 5, 2},
      {"a file that keeps changing", StampedAt(kStart - kHour), true, false, {5, 6, 7}, kChanged, 3},
      {"a file that never reads alike", StampedAt(kStart), false, false, {5, 6, 7}, kChanged, 3},
      // A wrapping sum's totals pass 2^32: two reads agree in all 64 bits, not in the sum's 32.
      {"totals alike only in their low 32 bits",
       StampedAt(kStart),
       false,
       false,
       {(std::uint64_t{1} << 32) + 5, 5},
       5,
       3},
      {"a change the stamps missed but a slice saw",
       StampedAt(kStart - kHour),
       false,
       false,
       {kChanged, 5},
       kChanged,
       1},
      {"a file that grows", StampedAt(kStart - kHour), true, true, {5}, kChanged, 1},
  };
  StatusCallTable().Reopen = [](const OsFile&, const std::u16string&) -> Result<OsFile> {
    ++kernel->opens;
    return OsFile{};
  };
  for (const auto& c : cases) {
    fake = Kernel{kStart, c.atOpen, c.moving, c.growing};
    int made = 0;
    Result<std::uint64_t> sum = SumWhileSteady(file, u"", [&] {
      return c.reads[static_cast<std::size_t>(std::min<int>(made++, static_cast<int>(c.reads.size()) - 1))];
    });
    EXPECT_TRUE(SameOutcome(sum, c.expected)) << c.name << ": " << (sum.Ok() ? std::to_string(sum.Value()) : "");
    EXPECT_EQ(made, c.readsMade) << c.name;
    EXPECT_EQ(fake.pauses == 0, c.readsMade == 1) << c.name << ": a pause only before a second read";
    EXPECT_EQ(fake.opens, c.readsMade - 1) << c.name << ": every read again through a new open";
  }
}

#ifndef _WIN32  // on Windows the check's open shares no writing: no write can land in the pause
// The real ByteSum on a real file, its stamps from a coarse clock: the write
// that lands in their tick (here in the pause) is read, not the old bytes alone.
TEST_F(SteadyRead, ByteSumReadsAFileStampedInTheTickAgainOnceTheClockHasLeftIt) {
  TempDir dir;
  auto path = dir.Write("image.bin", "\x01\x01\x01");
  fake = Kernel{kStart, FileStatus{3, kStart, kStart}};
  static std::string rewritten;
  rewritten = path.string();
  StatusCallTable().Pause = [](std::int64_t nanoseconds) {
    kernel->now += nanoseconds;
    if (kernel->pauses++ == 0) std::ofstream(rewritten, std::ios::in | std::ios::binary) << "\x02\x02\x02";
  };
  Result<std::int32_t> sum = ByteSum(U16(path));
  ASSERT_TRUE(sum.Ok()) << testing::FailureText(sum);
  EXPECT_EQ(sum.Value(), 6) << "the state after the write, read twice alike";
  EXPECT_EQ(fake.looks, 5) << "three reads: the first, then two alike past the tick";
}
#endif

}  // namespace
}  // namespace bytally
