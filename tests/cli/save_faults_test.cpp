// Every system call a save makes on the report, failed in turn inside a real
// bytally-sum (LD_PRELOAD, tests/save_faults_preload.cpp): the report is then
// byte for byte as before, or holds exactly one more whole record, and the
// program says which.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <string>
#include <vector>

#include "tests/support/report_records.h"
#include "tests/support/bytally_sum_run.h"

namespace bytally {
namespace {

using testing::ProcessResult;
using testing::ReadAll;
using testing::RunProcess;

constexpr char kNotSynced[] = "记录已写入，但未能确认已保存到磁盘";

using Settings = std::vector<std::pair<std::string, std::string>>;

// Loads the shim into the child, aimed at report, with its settings.
std::function<void()> WithShim(const std::string& report, const Settings& settings) {
  return [=] {
    ::setenv("LD_PRELOAD", BYTALLY_SAVE_FAULTS_PATH, 1);
    ::setenv("BYTALLY_FAULT_PATH", report.c_str(), 1);
    for (const auto& [name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
    // The sanitized build's runtime need not come first for this shim.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
  };
}

// Waits until the file at path exists; false after 10 s.
bool AppearsInTime(const std::filesystem::path& path) {
  for (int waited = 0; waited < 10000; waited += 2) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class SaveFaultsTest : public testing::FolderTest {
 protected:
  // One save of image into the report with the faults given, counting the
  // calls it made on the report into counts.
  // The shim aims at target: the report, or its lock file.
  ProcessResult Save(const std::string& faults, std::map<std::string, int>* counts = nullptr,
                     const std::string& target = {}) {
    std::string countFile = (dir / "counts").string();
    ProcessResult run = RunProcess(
        BYTALLY_SUM_PATH, {"--report", report, image}, {},
        WithShim(target.empty() ? report : target, {{"BYTALLY_FAULTS", faults}, {"BYTALLY_FAULT_COUNT", countFile}}));
    if (counts) {
      std::ifstream in(countFile);
      std::string call;
      int n = 0;
      while (in >> call >> n) (*counts)[call] = n;
    }
    return run;
  }

  // The report after a save that met the fault, against the one before.
  // A new report (before empty) that got no record must be gone again.
  void ExpectBeforeOrOneMore(const std::string& before, const ProcessResult& run, const std::string& fault) {
    bool fresh = before.empty();
    std::string after = ReadAll(report);
    bool oneMore = after.size() > before.size() && after.compare(0, before.size(), before) == 0 &&
                   testing::ParseReport(after).size() == testing::ParseReport(before).size() + 1;
    if (run.ExitCode == 0) {
      EXPECT_TRUE(oneMore) << fault << ": said saved, report:\n" << after;
      EXPECT_EQ(run.Err, "") << fault;
    } else if (run.Err.find(kNotSynced) != std::string::npos) {
      EXPECT_TRUE(oneMore) << fault << ": said written, report:\n" << after;
    } else {
      EXPECT_EQ(after, before) << fault << ": said not saved: " << run.Err;
      bool removeFailed = fault.starts_with("new report, unlink");
      if (fresh && !removeFailed) {
        EXPECT_FALSE(std::filesystem::exists(report)) << fault << ": left a file behind";
      }
      EXPECT_EQ(run.Err.rfind("bytally-sum: " + report + ": ", 0), 0u) << fault << ": " << run.Err;
    }
  }

  std::string image = dir.Write("board.bin", "abc").string();
  std::string report = (dir / "report.txt").string();
};

struct Errors {
  const char* call;
  std::vector<int> errors;
};

// The errors each call meets in life: EIO anywhere; ENOSPC where data or a
// new name goes in; EINTR where the call can wait.
const std::vector<Errors> kErrors = {
    {"open", {EIO, ENOSPC, EINTR}},
    {"flock", {EIO, EINTR}},
    {"fstat", {EIO}},
    {"stat", {EIO}},
    {"pread", {EIO, EINTR}},
    {"write", {EIO, ENOSPC, EINTR}},
    {"fsync", {EIO, ENOSPC}},
    {"ftruncate", {EIO}},
    {"close", {EIO, ENOSPC, EINTR}},
    {"unlink", {EIO}},
    {"fcntl", {EINVAL}},
};

// Each call of each kind the save makes, failed with each error in turn, on
// an existing report and on a new one.
TEST_F(SaveFaultsTest, EveryCallOfASaveMeetsItsErrors) {
  const std::string existing = "01-02-2026    03:04:05\r\n/old.bin\r\nCHECK SUM= 1\r\n" + std::string(50, '-') + "\r\n";
  int runs = 0;
  for (bool fresh : {false, true}) {
    auto reset = [&] {
      std::filesystem::remove(report);
      if (!fresh) dir.Write("report.txt", existing);
    };
    reset();
    std::map<std::string, int> counts;
    ASSERT_EQ(Save("", &counts).ExitCode, 0);
    ASSERT_GT(counts["write"], 0);
    for (const Errors& e : kErrors) {
      for (int nth = 1; nth <= counts[e.call]; ++nth) {
        for (int error : e.errors) {
          reset();
          std::string before = fresh ? "" : existing;
          std::string fault = std::string(e.call) + ":" + std::to_string(nth) + ":" + std::to_string(error);
          ProcessResult run = Save(fault);
          ExpectBeforeOrOneMore(before, run, (fresh ? "new report, " : "") + fault);
          // A signal is no reason to fail a save: the call is made again.
          if (error == EINTR) {
            EXPECT_EQ(run.ExitCode, 0) << fault << ": " << run.Err;
          }
          ++runs;
        }
      }
    }
  }
  EXPECT_GT(runs, 40);
  std::printf("faulted saves: %d\n", runs);
}

// Failure lines about the report that say a record did not go in (not the
// ones that say the records are in but not confirmed on the disk).
int RefusedRecords(const std::string& err, const std::string& report) {
  int refused = 0;
  std::string said = "bytally-sum: " + report + ": ";
  std::string written = said + kNotSynced;
  for (std::size_t at = 0; (at = err.find(said, at)) != std::string::npos; at += said.size()) {
    if (err.compare(at, written.size(), written) != 0) ++refused;
  }
  return refused;
}

// A run of three records, each batch of them through an open of its own
// under the report's lock. Every call of the run, failed in turn: the
// report holds what stood before and then whole records of the run's files
// in their order, as many as the run did not say were refused; a signal
// refuses none.
TEST_F(SaveFaultsTest, EveryCallOfARunOfRecordsMeetsItsErrors) {
  const std::string existing = "01-02-2026    03:04:05\r\n/old.bin\r\nCHECK SUM= 1\r\n" + std::string(50, '-') + "\r\n";
  // The first file takes long enough to sum that the two after it are in by
  // then, so that their records go in under one lock.
  constexpr std::size_t kSlowerFile = 8 << 20;
  const std::vector<std::string> files = {File("big.bin", std::string(kSlowerFile, '\1')), File("b.bin", "de"),
                                          File("c.bin", "fgh")};
  // Stamped long ago, each is read at once, not again past the tick of a fresh stamp.
  for (const std::string& file : files) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  std::string countFile = (dir / "counts").string();
  auto run = [&](const std::string& faults) {
    dir.Write("report.txt", existing);
    return RunProcess(BYTALLY_SUM_PATH, {"--report", report, files[0], files[1], files[2]}, {},
                      WithShim(report, {{"BYTALLY_FAULTS", faults}, {"BYTALLY_FAULT_COUNT", countFile}}));
  };
  ASSERT_EQ(run("").ExitCode, 0);
  std::map<std::string, int> counts;
  std::ifstream in(countFile);
  for (std::string call; in >> call >> counts[call];) {
  }
  EXPECT_GE(counts["open"], 1);
  EXPECT_EQ(counts["flock"], counts["open"]) << "each open of the report a batch under its lock";
  int runs = 0;
  for (const Errors& e : kErrors) {
    for (int nth = 1; nth <= counts[e.call]; ++nth) {
      for (int error : e.errors) {
        std::string fault = std::string(e.call) + ":" + std::to_string(nth) + ":" + std::to_string(error);
        ProcessResult result = run(fault);
        std::string after = ReadAll(report);
        ASSERT_TRUE(after.starts_with(existing)) << fault;
        std::vector<testing::ParsedRecord> records = testing::ParseReport(after);
        std::size_t next = 0;
        for (std::size_t r = 1; r < records.size(); ++r) {
          while (next < files.size() && records[r].Path != files[next]) ++next;
          EXPECT_LT(next++, files.size()) << fault << ": a record out of order or twice: " << records[r].Path;
        }
        int refused = RefusedRecords(result.Err, report);
        EXPECT_EQ(records.size() - 1, files.size() - refused) << fault << ": " << result.Err;
        if (error == EINTR) {
          EXPECT_EQ(result.ExitCode, 0) << fault << ": " << result.Err;
        }
        ++runs;
      }
    }
  }
  std::printf("faulted runs of three records: %d\n", runs);
}

// The report renamed in the middle of a run: the records after go to a new
// report by its name, never into the file that left it.
TEST_F(SaveFaultsTest, AReportMovedAwayMidRunGetsNoMoreRecords) {
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string last = File("last.bin", "xyz");
  testing::Spawned running = testing::Spawn(BYTALLY_SUM_PATH, {"--report", report, image, fifo, last}, {}, true);
  for (int waited = 0; waited < 10000 && testing::ParseReport(ReadAll(report)).empty(); waited += 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string moved = (dir / "moved.txt").string();
  std::filesystem::rename(report, moved);
  { std::ofstream(fifo) << "fifo bytes"; }
  EXPECT_EQ(testing::WaitFor(running).ExitCode, 0);
  std::vector<testing::ParsedRecord> old = testing::ParseReport(ReadAll(moved));
  std::vector<testing::ParsedRecord> renewed = testing::ParseReport(ReadAll(report));
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].Path, image);
  ASSERT_EQ(renewed.size(), 2u);
  EXPECT_EQ(renewed[0].Path, fifo);
  EXPECT_EQ(renewed[1].Path, last);
}

// Every call a save makes on the report's lock file, failed in turn: the
// save goes in as without the fault (a lock file refused, EACCES or EROFS,
// leaves the report's own lock to keep writers apart, as before lock files),
// or it is refused, the report untouched, naming the lock file; or the record
// goes in and the message says the lock file stays. No lock file stays unsaid.
TEST_F(SaveFaultsTest, EveryCallOnTheLockFileMeetsItsErrors) {
  const std::string existing = "01-02-2026    03:04:05\r\n/old.bin\r\nCHECK SUM= 1\r\n" + std::string(50, '-') + "\r\n";
  const std::string lock = report + ".lock";
  const std::vector<Errors> lockErrors = {
      {"open", {EIO, ENOSPC, EINTR, EACCES, EROFS}},
      {"write", {EIO, ENOSPC, EINTR}},
      {"close", {EIO, EINTR}},
      {"rename", {EIO, EINTR, EINVAL}},
      {"unlink", {EIO}},
  };
  dir.Write("report.txt", existing);
  std::map<std::string, int> counts;
  ASSERT_EQ(Save("", &counts, lock).ExitCode, 0);
  ASSERT_EQ(counts["rename"], 1) << "one lock file a batch, put in place";
  int runs = 0;
  // making: the fault is met while the lock file is made (not while it is read back or removed).
  auto saveWith = [&](const std::string& fault, int error, bool making) {
    dir.Write("report.txt", existing);
    std::filesystem::remove(lock);
    ProcessResult run = Save(fault, nullptr, lock);
    std::string after = ReadAll(report);
    bool oneMore = after.starts_with(existing) && testing::ParseReport(after).size() == 2;
    bool lockStays = std::filesystem::exists(lock);
    bool namesLock = run.Err.starts_with("bytally-sum: " + lock + ": ");
    // Where no lock file can be made the record goes in alone, and the run says once it was unprotected.
    bool unprotected = run.Err.starts_with("bytally-sum: " + report + ": ") &&
                       run.Err.find('\n') == run.Err.size() - 1 && run.Err.find("锁文件") != std::string::npos;
    if (run.ExitCode == 0) {
      EXPECT_TRUE(oneMore) << fault;
      EXPECT_TRUE(run.Err.empty() || unprotected) << fault << ": " << run.Err;
      EXPECT_FALSE(lockStays) << fault;
    } else if (run.Err.find("锁文件未能删除") != std::string::npos) {
      EXPECT_TRUE(namesLock && oneMore) << fault << ": " << run.Err;
    } else {
      EXPECT_TRUE(namesLock) << fault << ": " << run.Err;
      EXPECT_EQ(after, existing) << fault;
      EXPECT_FALSE(lockStays) << fault;
    }
    // Refused for the lock file's making, the record goes in alone; a signal refuses nothing.
    if (error == EINTR || (making && (error == EACCES || error == EROFS || error == EPERM || error == EINVAL))) {
      EXPECT_EQ(run.ExitCode, 0) << fault << ": " << run.Err;
    }
    ++runs;
  };
  for (const Errors& e : lockErrors) {
    for (int nth = 1; nth <= counts[e.call]; ++nth) {
      for (int error : e.errors) {
        saveWith(std::string(e.call) + ":" + std::to_string(nth) + ":" + std::to_string(error), error,
                 e.call != std::string("open") || nth == 1);
      }
    }
  }
  // Where the file system renames nothing without replacing (NFS), the lock is linked into place.
  for (int error : {EIO, EINTR, EPERM}) saveWith("rename:1:22,link:1:" + std::to_string(error), error, true);
  std::printf("faulted lock file calls: %d\n", runs);
}

// A disk that fills part way through the record: the part is cut off again;
// should cutting it off fail too, the program says the record is not whole,
// and what stood before it is untouched. A new report goes again, or stays empty.
TEST_F(SaveFaultsTest, APartWrittenRecordIsCutOffOrSaidToBeThere) {
  const std::string existing = "01-02-2026    03:04:05\r\n/old.bin\r\nCHECK SUM= 1\r\n" + std::string(50, '-') + "\r\n";
  dir.Write("report.txt", existing);
  ProcessResult cut = Save("write:1:28:short");
  EXPECT_EQ(cut.ExitCode, 1);
  EXPECT_EQ(cut.Err, "bytally-sum: " + report + ": 磁盘空间不足\n");
  EXPECT_EQ(ReadAll(report), existing);

  ProcessResult stuck = Save("write:1:28:short,ftruncate:1:5");
  EXPECT_EQ(stuck.Err, "bytally-sum: " + report + ": 记录未写完整，且无法撤回\n");
  EXPECT_EQ(ReadAll(report).compare(0, existing.size(), existing), 0);

  std::filesystem::remove(report);
  ProcessResult fresh = Save("write:1:28:short,unlink:1:5");
  EXPECT_EQ(fresh.Err, "bytally-sum: " + report + ": 磁盘空间不足\n");
  EXPECT_EQ(ReadAll(report), "") << "a new report that can't be removed again stays empty";
}

// A second bytally-sum that takes no lock file (an older version; here one
// whose lock file is refused, EACCES) opens the new report's name in the gap
// between its creator's create and lock, and saves first; the creator's save then fails
// (a full disk) and must cut back its own bytes alone, not remove the file.
TEST_F(SaveFaultsTest, AFailedFirstSaveKeepsTheRecordOfAWriterThatCameInTheGap) {
  std::filesystem::path hold = dir / "hold";
  testing::Spawned creator =
      testing::Spawn(BYTALLY_SUM_PATH, {"--report", report, image},
                     WithShim(report, {{"BYTALLY_FAULTS", "write:1:28"}, {"BYTALLY_FAULT_HOLD", hold.string()}}), true);
  ASSERT_TRUE(AppearsInTime(hold)) << "the creator made the report";
  std::string other = File("other.bin", "abcd");
  ProcessResult second = RunProcess(BYTALLY_SUM_PATH, {"--report", report, other}, {},
                                    WithShim(report + ".lock", {{"BYTALLY_FAULTS", "open:1:13"}}));
  EXPECT_EQ(second.ExitCode, 0) << second.Err;
  std::filesystem::remove(hold);
  EXPECT_EQ(testing::WaitFor(creator).ExitCode, 1) << "the creator's own record did not go in";

  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(report));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Path, other);
}

// Without a timer to end it, the wait for another writer's lock would never
// end: the save polls for the lock instead and gives up in time.
// A file system without locks (ENOLCK, or EINVAL and ENOSYS from some
// network file systems): the file is still checked, read without a lock;
// the report can't be kept from other writers, so no record goes in, and
// the message names the report and why.
TEST_F(SaveFaultsTest, AFileSystemWithoutLocksIsSaidForTheReportAndTheCheckStillRuns) {
  for (int error : {ENOLCK, EINVAL, ENOSYS}) {
    std::string faults = "flock:1:" + std::to_string(error);
    ProcessResult checked = RunProcess(BYTALLY_SUM_PATH, {image}, {}, WithShim(image, {{"BYTALLY_FAULTS", faults}}));
    EXPECT_EQ(checked.ExitCode, 0) << error << ": " << checked.Err;
    EXPECT_EQ(checked.Out, "126  " + image + "\n") << error;

    std::filesystem::remove(report);
    ProcessResult saved = Save(faults);
    EXPECT_EQ(saved.ExitCode, 1) << error;
    EXPECT_EQ(saved.Out, "126  " + image + "\n") << error << ": the sum is printed all the same";
    EXPECT_EQ(saved.Err, "bytally-sum: " + report + ": 报告所在的文件系统不支持文件锁\n") << error;
    EXPECT_FALSE(std::filesystem::exists(report)) << error;
  }
}

TEST_F(SaveFaultsTest, ARefusedLockTimerStillEndsTheWait) {
  dir.Write("report.txt", "kept");
  int other = ::open(report.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  auto started = std::chrono::steady_clock::now();
  ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {"--report", report, image}, {},
                                 WithShim(report, {{"BYTALLY_FAULTS", "timer_settime:1:22"}}));
  auto waited = std::chrono::steady_clock::now() - started;
  ::close(other);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "bytally-sum: " + report + ": 报告文件正被其他程序写入\n");
  EXPECT_LT(waited, std::chrono::seconds(6));
  EXPECT_EQ(ReadAll(report), "kept");
}

// A check of the report needs its lock only to learn how much of it to read:
// a save to the same report goes in while a slow check reads it.
TEST_F(SaveFaultsTest, ASaveGoesInWhileACheckReadsTheReport) {
  // Records enough for several reads of the checker.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(testing::BytallySum({"--report", report, image}).ExitCode, 0);
  std::string padding;
  for (int i = 0; i < 3000; ++i) padding += "notes between records, kept as they are\r\n";
  {
    std::ofstream out(report, std::ios::binary | std::ios::app);
    out << padding;
  }
  ASSERT_EQ(testing::BytallySum({"--report", report, image}).ExitCode, 0);
  std::filesystem::path reading = dir / "reading";
  testing::Spawned checker = testing::Spawn(
      BYTALLY_SUM_PATH, {"--check", report},
      WithShim(report, {{"BYTALLY_FAULT_SLOW_READ", "1500"}, {"BYTALLY_FAULT_SIGNAL", reading.string()}}), true);
  ASSERT_TRUE(AppearsInTime(reading));
  auto started = std::chrono::steady_clock::now();
  ProcessResult saved = testing::BytallySum({"--report", report, File("new.bin", "xyz")});
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(saved.ExitCode, 0) << saved.Err;
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  EXPECT_EQ(testing::WaitFor(checker).ExitCode, 1) << "the notes between records are no records";
}

// Refused threads: fewer threads, down to the caller's alone, and the same
// sums. Several files share out threads; one big file is read in slices.
TEST_F(SaveFaultsTest, RefusedThreadsGiveTheSameSums) {
  std::string big = File("big.bin", std::string(24 << 20, '\x01'));
  std::vector<std::string> args = {image, big, File("c.bin", "xyz"), image};
  ProcessResult plain = testing::BytallySum(args);
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  ProcessResult single = testing::BytallySum({big});
  for (const char* allowed : {"0", "1", "3"}) {
    ProcessResult run =
        RunProcess(BYTALLY_SUM_PATH, args, {}, WithShim(report, {{"BYTALLY_THREADS_ALLOWED", allowed}}));
    EXPECT_EQ(run.ExitCode, 0) << allowed << ": " << run.Err;
    EXPECT_EQ(run.Out, plain.Out) << allowed;
    ProcessResult one =
        RunProcess(BYTALLY_SUM_PATH, {big}, {}, WithShim(report, {{"BYTALLY_THREADS_ALLOWED", allowed}}));
    EXPECT_EQ(one.ExitCode, 0) << allowed << ": " << one.Err;
    EXPECT_EQ(one.Out, single.Out) << allowed;
  }
}

// Refused threads in -c: with no thread to read the list on, it is read
// between verdicts, and with no worker the checks are made in turn; a list
// longer than the window of checks gives the same verdicts in the same order.
TEST_F(SaveFaultsTest, RefusedThreadsGiveTheSameVerdicts) {
  std::string list;
  for (int i = 0; i < 700; ++i) {
    if (i % 7 == 3) {
      list += "not a sum line\n";
      continue;
    }
    std::string name = "f";
    list.append("126  ").append(File(name.append(std::to_string(i % 50)), i % 5 ? "abc" : "abd")).append("\n");
  }
  std::string sums = File("SUMS", list);
  ProcessResult plain = testing::BytallySum({"-c", "--warn", sums});
  ASSERT_EQ(plain.ExitCode, 1);
  for (const char* allowed : {"0", "1", "3"}) {
    ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {"-c", "--warn", sums}, {},
                                   WithShim(report, {{"BYTALLY_THREADS_ALLOWED", allowed}}));
    EXPECT_EQ(run.ExitCode, 1) << allowed;
    EXPECT_EQ(run.Out, plain.Out) << allowed;
    EXPECT_EQ(run.Err, plain.Err) << allowed;
  }
}

}  // namespace
}  // namespace bytally
