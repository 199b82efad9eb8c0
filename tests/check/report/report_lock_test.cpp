// The lock file beside a report: waited for, refused with its name, taken
// over from a process of this host that is gone, by one writer alone.
#include "check/report/report_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "check/report/record_batch.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::U16;

std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// The process number of a process that has ended and been reaped.
pid_t GonePid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A lock file that another writer holds, or left, stops a save for about two
// seconds and then refuses it, the report untouched and the lock file kept.
TEST(ReportLock, AHeldOrUnknownLockIsWaitedForThenRefused) {
  const struct {
    const char* what;
    std::string content;  // "" for a lock held by this very process
    FailureKind kind;
    bool guardLeft = false;  // a writer was killed taking over a lock
  } cases[] = {
      {"held by a running writer", "", FailureKind::LockHeld},
      {"of another host", "4242 some-other-host\n", FailureKind::LockLeft},
      {"empty", "\n", FailureKind::LockLeft},
      {"not a lock file's words", "<b>\x1b[2J\r\n", FailureKind::LockLeft},
      {"of a process gone, its take-over guard left", std::to_string(GonePid()) + " " + HostName() + "\n",
       FailureKind::LockLeft, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto report = dir.Write("report.txt", "kept");
    std::optional<Result<ReportLock>> held;
    if (c.content.empty()) {
      held.emplace(ReportLock::Take(U16(report)));
      ASSERT_TRUE(held->Ok() && held->Value().Held()) << c.what;
    } else {
      dir.Write("report.txt.lock", c.content);
    }
    if (c.guardLeft) dir.Write("report.txt.lock.takeover", "");
    auto started = std::chrono::steady_clock::now();
    Done saved = AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF");
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(saved.Ok()) << c.what;
    EXPECT_EQ(saved.Failure().Kind, c.kind) << c.what;
    EXPECT_TRUE(IsLockFailure(saved.Failure())) << c.what;
    EXPECT_GE(waited, std::chrono::milliseconds(1900)) << c.what;
    EXPECT_LT(waited, std::chrono::seconds(4)) << c.what;
    EXPECT_EQ(ReadAll(report), "kept") << c.what;
    EXPECT_TRUE(std::filesystem::exists(dir / "report.txt.lock")) << c.what;
  }
}

TEST(ReportLock, HoldsTheWritersHostAndProcessAndGoesWhenLetGo) {
  TempDir dir;
  auto report = dir / "report.txt";
  Result<ReportLock> lock = ReportLock::Take(U16(report));
  ASSERT_TRUE(lock.Ok());
  EXPECT_EQ(ReadAll(dir / "report.txt.lock"), std::to_string(::getpid()) + " " + HostName() + "\n");
  EXPECT_TRUE(lock.Value().Release().Ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock"));
  ASSERT_TRUE(AppendCheckRecord(U16(report), u"/fw/a.bin", u"FF").Ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock")) << "a save lets its lock file go";
}

// Eight writers find the lock of a process that is gone at once; each takes
// it in turn, never two at a time, and none waits out its two seconds.
TEST(ReportLock, ALockLeftByAProcessThatIsGoneIsTakenOverByOneWriterAtATime) {
  constexpr int kWriters = 8;
  constexpr int kRounds = 20;
  TempDir dir;
  auto report = dir / "report.txt";
  int refused = 0, mostAtOnce = 0;
  for (int round = 0; round < kRounds; ++round) {
    dir.Write("report.txt.lock", std::to_string(GonePid()) + " " + HostName() + "\n");
    std::atomic<int> holding{0}, most{0}, ready{0}, failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&] {
        ++ready;
        while (ready < kWriters) std::this_thread::yield();
        Result<ReportLock> lock = ReportLock::Take(U16(report));
        if (!lock.Ok() || !lock.Value().Held()) {
          ++failures;
          return;
        }
        int now = ++holding;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --holding;
        EXPECT_TRUE(lock.Value().Release().Ok());
      });
    }
    for (auto& writer : writers) writer.join();
    refused += failures;
    mostAtOnce = std::max(mostAtOnce, most.load());
  }
  EXPECT_EQ(mostAtOnce, 1) << "two writers held the lock at once";
  EXPECT_EQ(refused, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock"));
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock.takeover"));
}

// The process and host of a lock file are read through the blanks around them:
// a lock of a process that is gone is taken over at once, however it is spaced.
TEST(ReportLock, ALockOfAProcessThatIsGoneIsReadThroughItsBlanks) {
  const std::string pid = std::to_string(GonePid());
  for (const std::string& content : {pid + " " + HostName() + "\n", " \t" + pid + "\t " + HostName() + " \r\n",
                                     "+" + pid + " " + HostName(), pid + "\n" + HostName()}) {
    TempDir dir;
    auto report = dir / "report.txt";
    dir.Write("report.txt.lock", content);
    auto started = std::chrono::steady_clock::now();
    Result<ReportLock> lock = ReportLock::Take(U16(report));
    ASSERT_TRUE(lock.Ok() && lock.Value().Held()) << content;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << content;
    EXPECT_EQ(ReadAll(dir / "report.txt.lock"), std::to_string(::getpid()) + " " + HostName() + "\n") << content;
  }
}

// Where the report is no file (a device), no lock file is made beside it.
TEST(ReportLock, ADeviceGetsNoLockFile) {
  Result<ReportLock> lock = ReportLock::Take(u"/dev/null");
  ASSERT_TRUE(lock.Ok());
  EXPECT_FALSE(lock.Value().Held());
  EXPECT_FALSE(std::filesystem::exists("/dev/null.lock"));
}

}  // namespace
}  // namespace bytally
