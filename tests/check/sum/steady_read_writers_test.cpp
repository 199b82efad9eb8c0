// What the steady read makes of other opens that write the file: the read
// lease the check takes on Linux, on a real file of a local file system
// (the tests run as its owner, or as root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "check/sum/steady_read.h"
#include "tests/support/failure_text.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::TempDir;
using testing::U16;

constexpr std::int64_t kHour = 3'600'000'000'000;
// Long enough to be watched: shorter files are left to their stamps.
const std::size_t kLength = 256 << 10;

std::string Bytes(char each, std::size_t length = kLength) { return std::string(length, each); }

// A clock an hour on makes the fixture's stamps old, so that only the
// writer's open decides; pauses are counted and take no time, and the
// writer held open is let go at the pause the test names.
struct Writer {
  int fd = -1;
  int pauses = 0;
  int closeAtPause = -1;
};
Writer* writer = nullptr;

class SteadyReadWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    writer = &held;
    StatusCalls& calls = StatusCallTable();
    calls.Clock = [] { return FileStampClock() + kHour; };
    calls.Pause = [](std::int64_t) {
      if (writer->pauses++ == writer->closeAtPause) {
        ::close(writer->fd);
        writer->fd = -1;
      }
    };
    path = dir.Write("image.bin", Bytes('\x01'));
  }
  void TearDown() override {
    StatusCallTable() = real;
    if (held.fd >= 0) ::close(held.fd);
    writer = nullptr;
  }
  OsFile Opened() {
    Result<OsFile> file = OsFile::OpenForCheck(U16(path));
    EXPECT_TRUE(file.Ok()) << testing::FailureText(file);
    return std::move(file.Value());
  }
  const StatusCalls real = StatusCallTable();
  Writer held;
  TempDir dir;
  std::filesystem::path path;
};

const FileFailure kChanged{FailureKind::ChangedWhileReading, 0};

// A writer that holds the file open may be in the middle of one long
// write, which moved the stamps once, before the read began: the read
// waits for it to let go, and one it holds throughout must read alike twice.
TEST_F(SteadyReadWriters, AFileHeldOpenForWritingIsReadOnceTheWriterLetsGoOrReadAlikeTwice) {
  const struct {
    const char* name;
    int closeAtPause;                  // -1: held throughout
    std::vector<std::uint64_t> reads;  // what each read gives
    Result<std::uint64_t> expected;
    int readsMade;
  } cases[] = {
      {"let go during the wait", 3, {5}, 5, 1},
      {"held throughout, read alike", -1, {5, 5}, 5, 2},
      {"held throughout, a write under way", -1, {5, 6, 7}, kChanged, 3},
  };
  for (const auto& c : cases) {
    held = Writer{::open(path.c_str(), O_WRONLY), 0, c.closeAtPause};
    ASSERT_GE(held.fd, 0);
    OsFile file = Opened();
    int made = 0;
    Result<std::uint64_t> sum = SumWhileSteady(file, U16(path), [&]() -> Result<std::uint64_t> {
      return c.reads[static_cast<std::size_t>(std::min<int>(made++, static_cast<int>(c.reads.size()) - 1))];
    });
    ASSERT_EQ(sum.Ok(), c.expected.Ok()) << c.name;
    if (sum.Ok()) {
      EXPECT_EQ(sum.Value(), c.expected.Value()) << c.name;
    } else {
      EXPECT_EQ(sum.Failure().Kind, FailureKind::ChangedWhileReading) << c.name;
    }
    EXPECT_EQ(made, c.readsMade) << c.name;
    EXPECT_GE(held.pauses, c.closeAtPause < 0 ? 150 : 4) << c.name << ": the wait for the writer";
    if (held.fd >= 0) ::close(held.fd);
    held.fd = -1;
  }
}

// A writer that opens the file during the read is let in at once, and the
// read it may have written into is not trusted: it is read again.
TEST_F(SteadyReadWriters, AWriterOpeningDuringTheReadGoesOnAtOnceAndTheReadIsMadeAgain) {
  OsFile file = Opened();
  int made = 0;
  std::chrono::steady_clock::duration opening{};
  Result<std::uint64_t> sum = SumWhileSteady(file, U16(path), [&]() -> Result<std::uint64_t> {
    if (made++ > 0) return 7;
    std::thread other([&] {
      auto start = std::chrono::steady_clock::now();
      int fd = ::open(path.c_str(), O_WRONLY);
      opening = std::chrono::steady_clock::now() - start;
      if (fd >= 0) ::close(fd);
    });
    other.join();
    return 9;
  });
  ASSERT_TRUE(sum.Ok()) << testing::FailureText(sum);
  EXPECT_EQ(sum.Value(), 7u) << "the read the writer's open fell in is not the one that stands";
  EXPECT_EQ(made, 2);
  EXPECT_LT(opening, std::chrono::milliseconds(200)) << "the writer waited on the check's lease";
}

// The program's own saves open without blocking: under another check's
// lease they wait for it to go, briefly, instead of failing at once.
TEST_F(SteadyReadWriters, ASaveIntoAFileUnderWatchGoesIn) {
  OsFile file = Opened();
  // The check's shared lock alone would keep the save waiting for the check's end.
  ASSERT_TRUE(file.LetWritersIn(U16(path)).Ok());
  ASSERT_EQ(file.WatchForWriters(), OsFile::Writers::Away);
  auto start = std::chrono::steady_clock::now();
  Result<OsFile> report = OsFile::OpenForAppend(U16(path), OsFile::WhenMissing::Fail);
  ASSERT_TRUE(report.Ok()) << testing::FailureText(report);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(file.EndWatch()) << "the save's open ended the watch";
  // With the report open for writing, the system says so.
  EXPECT_EQ(file.WatchForWriters(), OsFile::Writers::Open);
}

// A read again is of a new open of the name, which must be the same file
// with the same length: one put in its place, or cut, is a changed file.
TEST_F(SteadyReadWriters, AReadAgainOfAnotherFileOrLengthIsAChangedFile) {
  const struct {
    const char* name;
    bool replace;  // else rewritten in place
    std::string bytes;
    bool changed;
  } cases[] = {
      {"rewritten in place", false, Bytes('\x04'), false},
      {"replaced by rename", true, Bytes('\x04'), true},
      {"cut in place", false, Bytes('\x04', kLength - 1), true},
  };
  for (const auto& c : cases) {
    dir.Write("image.bin", Bytes('\x01'));
    OsFile file = Opened();
    int made = 0;
    Result<std::uint64_t> sum = SumWhileSteady(file, U16(path), [&]() -> Result<std::uint64_t> {
      if (made++ > 0) return 12;
      // A write that moves the open file's stamps, then perhaps a new file in its place.
      dir.Write("image.bin", c.replace ? Bytes('\x01') : c.bytes);
      if (c.replace) std::filesystem::rename(dir.Write("new.bin", c.bytes), path);
      return 6;
    });
    EXPECT_EQ(!sum.Ok(), c.changed) << c.name;
    if (sum.Ok()) {
      EXPECT_EQ(sum.Value(), 12u) << c.name;
    } else {
      EXPECT_EQ(sum.Failure().Kind, FailureKind::ChangedWhileReading) << c.name;
    }
  }
}

// On a file system that other clients share, the status is the server's:
// a write through a second bindfs mount of the folder (another client)
// shows at once through the first, whose client cached the attributes.
TEST(SharedFileSystem, TheStatusIsTheServersNotTheCachedOne) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || std::system("command -v bindfs >/dev/null") != 0) {
    GTEST_SKIP() << "needs FUSE and bindfs";
  }
  TempDir dir;
  std::filesystem::path folder = dir / "folder", one = dir / "one", two = dir / "two";
  for (const auto& made : {folder, one, two}) std::filesystem::create_directory(made);
  std::ofstream(folder / "image.bin", std::ios::binary) << "abc";
  auto mount = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    return std::system(("bindfs --no-allow-other '" + from.string() + "' '" + to.string() + "'").c_str()) == 0;
  };
  if (!mount(folder, one) || !mount(folder, two)) {
    (void)std::system(("fusermount -u '" + one.string() + "' 2>/dev/null").c_str());
    GTEST_SKIP() << "bindfs would not mount here";
  }
  {
    Result<OsFile> file = OsFile::OpenForCheck(U16(one / "image.bin"));
    ASSERT_TRUE(file.Ok()) << testing::FailureText(file);
    EXPECT_TRUE(file.Value().IsOnSharedFileSystem());
    ASSERT_TRUE(file.Value().Status().Ok());  // the client has the attributes now
    std::ofstream(two / "image.bin", std::ios::binary | std::ios::app) << "def";
    Result<FileStatus> now = file.Value().Status();
    ASSERT_TRUE(now.Ok()) << testing::FailureText(now);
    EXPECT_EQ(now.Value().Length, 6u) << "the length the first mount cached";
  }
  for (const auto& mounted : {one, two}) (void)std::system(("fusermount -u '" + mounted.string() + "'").c_str());
}

}  // namespace
}  // namespace bytally
