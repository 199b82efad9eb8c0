// The lock file beside a report: made whole, waited for, refused with its
// holder's name, taken over from a holder that is gone by one writer alone,
// held per batch, and one for every name of a report.
#include "check/report/report_lock.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "check/report/record_batch.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using namespace std::chrono_literals;
using testing::ReadAll;
using testing::TempDir;
using testing::U16;

// A short wait, so that a refusal comes quickly.
constexpr auto kShortWait = 300ms;

// The lock text of a holder like this process, changed by change.
template <typename Change>
std::string StampedText(Change change) {
  ProcessStamp stamp = ThisProcessStamp();
  change(stamp);
  auto field = [](const std::string& value) { return value.empty() ? std::string("-") : value; };
  return std::to_string(stamp.Pid) + " " + stamp.Host + "\nbytally-lock system=" + stamp.System +
         " machine=" + field(stamp.Machine) + " boot=" + field(stamp.Boot) + " space=" + field(stamp.Space) +
         " start=" + std::to_string(stamp.Start) + "\n";
}

// A child that has ended, and whether it was reaped.
pid_t EndedChild(bool reap) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (reap) {
    ::waitpid(child, nullptr, 0);
  } else {
    // Ended and not reaped: a zombie, which still answers kill(pid, 0).
    while (::kill(child, 0) == 0 &&
           ::waitid(P_PID, static_cast<id_t>(child), nullptr, WEXITED | WNOHANG | WNOWAIT) != 0) {
    }
    std::this_thread::sleep_for(50ms);
  }
  return child;
}

// A lock another writer holds, or left where it can't be judged, stops a
// save for the wait and then refuses it, naming the holder; the report and
// the lock stay as they were.
TEST(ReportLock, AHeldOrUnjudgedLockIsWaitedForThenRefused) {
  const struct {
    const char* what;
    std::string content;  // "" for a lock held by this very process
    FailureKind kind;
    std::string guard = {};  // a take-over guard left beside it
  } cases[] = {
      {"held by a running writer", "", FailureKind::LockHeld},
      {"of another host", StampedText([](ProcessStamp& s) { s.Host = "some-other-host"; }), FailureKind::LockLeft},
      {"of another machine of the same name",
       StampedText([](ProcessStamp& s) { s.Machine = "0123456789abcdef0123456789abcdef"; }), FailureKind::LockLeft},
      {"of another process-number namespace", StampedText([](ProcessStamp& s) { s.Space = "4026531999"; }),
       FailureKind::LockLeft},
      {"of a Windows writer", StampedText([](ProcessStamp& s) { s.System = "windows"; }), FailureKind::LockLeft},
      {"of an earlier version", std::to_string(EndedChild(true)) + " " + ThisProcessStamp().Host + "\n",
       FailureKind::LockLeft},
      {"empty", "", FailureKind::LockLeft},
      {"not a lock file's words", "<b>\x1b[2J\r\n", FailureKind::LockLeft},
      {"of a process gone, its take-over guard left by another host",
       StampedText([](ProcessStamp& s) { s.Pid = static_cast<std::uint64_t>(EndedChild(true)); }),
       FailureKind::LockGuardLeft, StampedText([](ProcessStamp& s) { s.Host = "some-other-host"; })},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto report = dir.Write("report.txt", "kept");
    std::optional<Result<ReportLock>> held;
    bool byThis = c.content.empty() && c.kind == FailureKind::LockHeld;
    if (byThis) {
      held.emplace(ReportLock::Take(U16(report)));
      ASSERT_TRUE(held->Ok() && held->Value().Held()) << c.what;
    } else {
      dir.Write("report.txt.lock", c.content);
    }
    if (!c.guard.empty()) dir.Write("report.txt.lock.takeover", c.guard);
    std::string lockBefore = ReadAll(dir / "report.txt.lock");
    auto started = std::chrono::steady_clock::now();
    RecordBatch batch(U16(report), kShortWait);
    Done saved = batch.Append(u"/fw/a.bin", u"FF");
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(saved.Ok()) << c.what;
    EXPECT_EQ(saved.Failure().Kind, c.kind) << c.what;
    EXPECT_TRUE(IsLockFailure(saved.Failure())) << c.what;
    EXPECT_GE(waited, kShortWait) << c.what;
    EXPECT_LT(waited, kShortWait + 2s) << c.what;
    EXPECT_EQ(ReadAll(report), "kept") << c.what;
    EXPECT_EQ(ReadAll(dir / "report.txt.lock"), lockBefore) << c.what;
    std::u16string named = LockFailurePath(saved.Failure(), U16(report));
    EXPECT_EQ(named, U16(dir / (c.guard.empty() ? "report.txt.lock" : "report.txt.lock.takeover"))) << c.what;
    bool readable = byThis || c.content.find("bytally-lock") != std::string::npos;
    EXPECT_EQ(DescribeLockHolder(U16(report), Language::English).starts_with(u"it names process "), readable) << c.what;
  }
}

// A holder that is gone is taken over at once: one that ended, one not yet
// reaped, a number no process can have, a number another process got since,
// one from before this machine's reboot; and a guard left by one gone.
TEST(ReportLock, ALockOfAHolderThatIsGoneIsTakenOverAtOnce) {
  const struct {
    const char* what;
    std::string content;
    std::string guard = {};
  } cases[] = {
      {"ended and reaped", StampedText([](ProcessStamp& s) { s.Pid = static_cast<std::uint64_t>(EndedChild(true)); })},
      {"a zombie", StampedText([](ProcessStamp& s) { s.Pid = static_cast<std::uint64_t>(EndedChild(false)); })},
      {"a number past pid_max", StampedText([](ProcessStamp& s) { s.Pid = 4294967297; })},
      {"a number that is 1 once cut to 32 bits", StampedText([](ProcessStamp& s) { s.Pid = (1ULL << 32) + 1; })},
      {"the number of a live process that started later", StampedText([](ProcessStamp& s) { s.Start += 1; })},
      {"from before a reboot", StampedText([](ProcessStamp& s) { s.Boot = "00000000-0000-0000-0000-000000000000"; })},
      {"with a guard of a process gone",
       StampedText([](ProcessStamp& s) { s.Pid = static_cast<std::uint64_t>(EndedChild(true)); }),
       StampedText([](ProcessStamp& s) { s.Pid = static_cast<std::uint64_t>(EndedChild(true)); })},
  };
  if (ThisProcessStamp().Machine.empty()) GTEST_SKIP() << "no machine id: a reboot can't be told from another machine";
  for (const auto& c : cases) {
    TempDir dir;
    auto report = dir / "report.txt";
    dir.Write("report.txt.lock", c.content);
    if (!c.guard.empty()) dir.Write("report.txt.lock.takeover", c.guard);
    auto started = std::chrono::steady_clock::now();
    Result<ReportLock> lock = ReportLock::Take(U16(report), 5s);
    ASSERT_TRUE(lock.Ok() && lock.Value().Held()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << c.what;
    EXPECT_EQ(JudgeLockText(ReadAll(dir / "report.txt.lock")).Is, LockHolder::State::Running) << c.what;
    EXPECT_TRUE(lock.Value().Release().Ok()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock.takeover")) << c.what;
  }
}

// The lock names its holder as this process, and goes when let go; a lock
// whose text can't go in whole is never made at all.
TEST(ReportLock, IsMadeWholeOrNotAtAllAndGoesWhenLetGo) {
  TempDir dir;
  auto report = dir / "report.txt";
  {
    Result<ReportLock> lock = ReportLock::Take(U16(report));
    ASSERT_TRUE(lock.Ok() && lock.Value().Held());
    std::string text = ReadAll(dir / "report.txt.lock");
    EXPECT_TRUE(text.starts_with(std::to_string(::getpid()) + " ")) << text;
    EXPECT_EQ(JudgeLockText(text).Is, LockHolder::State::Running);
    EXPECT_FALSE(LockFile::Create(U16(dir / "report.txt.lock"), "other").Ok()) << "one holder at a time";
    EXPECT_TRUE(lock.Value().Release().Ok());
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock"));
  pid_t child = ::fork();
  if (child == 0) {
    rlimit tight{10, 10};  // fewer bytes than a lock's text
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &tight);
    ::_exit(LockFile::Create(U16(dir / "report.txt.lock"), std::string(100, 'x')).Ok() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no lock, and no file of its making, stays";
}

// Eight writers find the lock of a process that is gone at once; each takes
// it in turn, never two at a time, and none waits out the wait.
TEST(ReportLock, ALockLeftByAProcessThatIsGoneIsTakenOverByOneWriterAtATime) {
  constexpr int kWriters = 8;
  constexpr int kRounds = 20;
  TempDir dir;
  auto report = dir / "report.txt";
  int refused = 0, mostAtOnce = 0;
  for (int round = 0; round < kRounds; ++round) {
    dir.Write("report.txt.lock",
              StampedText([](ProcessStamp& s) { s.Pid = static_cast<std::uint64_t>(EndedChild(true)); }));
    std::atomic<int> holding{0}, most{0}, ready{0}, failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&] {
        ++ready;
        while (ready < kWriters) std::this_thread::yield();
        Result<ReportLock> lock = ReportLock::Take(U16(report), 10s);
        if (!lock.Ok() || !lock.Value().Held()) {
          ++failures;
          return;
        }
        int now = ++holding;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(2ms);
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

// A run holds the lock only while it writes a batch: a second run's records
// go in between the first run's batches, at once.
TEST(ReportLock, TwoRunsOnOneReportTakeTurnsBatchByBatch) {
  TempDir dir;
  auto report = dir / "report.txt";
  RecordBatch first(U16(report)), second(U16(report));
  for (int i = 0; i < 3; ++i) {
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(first.Append(u"/fw/first.bin", u"1").Ok());
    ASSERT_TRUE(second.Append(u"/fw/second.bin", u"2").Ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  }
  EXPECT_TRUE(first.Finish().Released.Ok());
  EXPECT_TRUE(second.Finish().Released.Ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.lock"));
}

// A report and a link to it take one lock, beside the report itself.
TEST(ReportLock, EveryNameOfAReportTakesOneLock) {
  TempDir dir;
  auto report = dir.Write("report.txt", "");
  std::filesystem::create_directory(dir / "links");
  std::filesystem::create_symlink(report, dir / "links" / "via.txt");
  std::filesystem::create_symlink(dir / "links" / "via.txt", dir / "twice.txt");
  std::filesystem::create_symlink(dir / "new.txt", dir / "ahead.txt");  // to a report not made yet
  const std::u16string lock = U16(dir / "report.txt.lock");
  EXPECT_EQ(ReportLockPath(U16(dir / "links" / "via.txt")), lock);
  EXPECT_EQ(ReportLockPath(U16(dir / "twice.txt")), lock);
  EXPECT_EQ(ReportLockPath(U16(dir / "links" / ".." / "report.txt")), lock);
  EXPECT_EQ(ReportLockPath(U16(dir / "ahead.txt")), U16(dir / "new.txt.lock"));
  Result<ReportLock> held = ReportLock::Take(U16(report));
  ASSERT_TRUE(held.Ok() && held.Value().Held());
  RecordBatch viaLink(U16(dir / "links" / "via.txt"), kShortWait);
  Done saved = viaLink.Append(u"/fw/a.bin", u"FF");
  ASSERT_FALSE(saved.Ok());
  EXPECT_EQ(saved.Failure().Kind, FailureKind::LockHeld);
}

// Where the report is no file (a device), no lock file is made beside it.
TEST(ReportLock, ADeviceGetsNoLockFile) {
  Result<ReportLock> lock = ReportLock::Take(u"/dev/null");
  ASSERT_TRUE(lock.Ok());
  EXPECT_FALSE(lock.Value().Held());
}

}  // namespace
}  // namespace bytally
