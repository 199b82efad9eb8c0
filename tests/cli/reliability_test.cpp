// Faults and load through the real bytally-sum: concurrent appends, saves
// killed at random moments, and thousands of files in one run. Sizes grow
// with BYTALLY_SOAK=1 (make soak).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "check/os/failure_reason.h"
#include "check/sum/byte_sum.h"
#include "check/base/file_failure.h"
#include "check/text/text_encoding.h"
#include "tests/support/bind_mounts.h"
#include "tests/support/report_records.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::ParsedRecord;
using testing::ParseReport;
using testing::ReadAll;
using testing::Spawn;
using testing::Spawned;
using testing::TempDir;

int Scale(int normal, int soak) { return std::getenv("BYTALLY_SOAK") ? soak : normal; }

// The exit code, within the deadline of every child (the test fails past it).
int WaitExit(pid_t pid, bool* killed = nullptr) {
  Spawned closed{pid, -1, -1, -1};
  testing::Finished finished = testing::WaitFor(closed);
  if (killed) *killed = finished.Signal != 0;
  return finished.ExitCode;
}

void CloseAll(const Spawned& child) {
  for (int fd : {child.In, child.Out, child.Err}) ::close(fd);
}

// Files named after their own sum: "<dir>/<prefix><n>/<k>.bin" holds one
// byte of k % 256.
std::vector<std::string> MakeFiles(const TempDir& dir, char prefix, int n, int count) {
  std::string folder(1, prefix);
  folder += std::to_string(n);
  std::filesystem::create_directories(dir / folder);
  std::vector<std::string> files;
  for (int k = 0; k < count; ++k) {
    std::string name = folder + "/" + std::to_string(k) + ".bin";
    files.push_back(dir.Write(name, std::string(1, static_cast<char>(k % 256))).string());
  }
  return files;
}

TEST(ConcurrentAppends, EveryRecordOfEveryProcessArrivesWholeAndOnce) {
  const int processes = Scale(8, 16);
  const int perProcess = Scale(200, 1000);
  TempDir dir;
  auto report = dir / "report.txt";
  std::set<std::string> expected;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    auto files = MakeFiles(dir, 'p', p, perProcess);
    expected.insert(files.begin(), files.end());
    std::vector<std::string> args{"--report", report.string()};
    args.insert(args.end(), files.begin(), files.end());
    Spawned child = Spawn(BYTALLY_SUM_PATH, args, {}, true);
    CloseAll(child);
    children.push_back(child.Pid);
  }
  for (pid_t pid : children) EXPECT_EQ(WaitExit(pid), 0);

  auto records = ParseReport(ReadAll(report));
  EXPECT_EQ(records.size(), expected.size());
  std::set<std::string> seen;
  for (const auto& record : records) {
    EXPECT_TRUE(seen.insert(record.Path).second) << "twice: " << record.Path;
    int k = std::stoi(std::filesystem::path(record.Path).stem().string());
    std::ostringstream hex;
    hex << std::uppercase << std::hex << (k % 256);
    EXPECT_EQ(record.Shown, hex.str()) << record.Path;
  }
  EXPECT_EQ(seen, expected);
  std::cout << "[ figures  ] " << processes << " processes appended " << records.size()
            << " records at once, all whole\n";
}

TEST(KilledSaves, LeaveOnlyWholeRecordsAndKeepEveryReportedOne) {
  const int runs = Scale(40, 1000);
  constexpr int kFilesPerRun = 20;
  TempDir dir;
  auto report = dir / "report.txt";
  auto command = [&](int run) {
    std::vector<std::string> args{"--report", report.string()};
    auto files = MakeFiles(dir, 'r', run, kFilesPerRun);
    args.insert(args.end(), files.begin(), files.end());
    return std::make_pair(args, files);
  };

  // Each run is killed once the report has grown by a random share of up to
  // one and a half times what the run writes: most kills land before, between
  // or inside its records, the rest come after it has finished and said so.
  std::mt19937 random(99);
  std::set<std::string> mustBeThere;
  std::uintmax_t recordBytes = 0;
  int killedMidway = 0;
  for (int run = 0; run < runs; ++run) {
    auto [args, files] = command(run);
    std::error_code missing;
    std::uintmax_t before = std::filesystem::file_size(report, missing);
    if (missing) before = 0;
    std::uintmax_t target = before + (recordBytes ? random() % (recordBytes * kFilesPerRun * 3 / 2) : 0);
    Spawned child = Spawn(BYTALLY_SUM_PATH, args, {}, true);
    CloseAll(child);
    int status = 0;
    auto until = std::chrono::steady_clock::now() + testing::kProcessDeadline;
    while (::waitpid(child.Pid, &status, WNOHANG) == 0) {
      std::error_code ignored;
      bool late = std::chrono::steady_clock::now() > until;
      EXPECT_FALSE(late) << "a save still running after the deadline";
      if (late || (run > 0 && std::filesystem::file_size(report, ignored) >= target)) {
        ::kill(child.Pid, SIGKILL);
        ::waitpid(child.Pid, &status, 0);
        break;
      }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) mustBeThere.insert(files.begin(), files.end());
    killedMidway += WIFSIGNALED(status) ? 1 : 0;
    // The first run is left whole, to learn the size of one record.
    if (run == 0) recordBytes = std::filesystem::file_size(report) / kFilesPerRun;
  }

  auto records = ParseReport(ReadAll(report));
  std::set<std::string> present;
  for (const auto& record : records) EXPECT_TRUE(present.insert(record.Path).second) << "twice: " << record.Path;
  for (const auto& path : mustBeThere) EXPECT_TRUE(present.count(path)) << "reported saved but missing: " << path;
  EXPECT_GT(killedMidway, runs / 3) << "too few kills landed while the tool ran";
  EXPECT_GT(mustBeThere.size(), static_cast<std::size_t>(runs / 10 * kFilesPerRun)) << "too few runs finished";
  std::cout << "[ figures  ] " << runs << " runs, " << killedMidway << " killed by SIGKILL mid-run; " << records.size()
            << " whole records, " << mustBeThere.size() << " reported saved, all present\n";
}

// What a report holds: the paths of its whole records, and the lines that
// belong to no whole record. Counted, not asserted, so that a run on a
// program that damages records says how much it lost.
struct Tally {
  std::multiset<std::string> paths;
  int damagedLines = 0;
};

Tally TallyReport(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  constexpr std::size_t kDateLength = 22;  // "12-26-2008    02:11:44"
  Tally tally;
  for (std::size_t i = 0; i < lines.size();) {
    bool whole = i + 3 < lines.size() && lines[i].size() == kDateLength && lines[i + 2].rfind("CHECK SUM= ", 0) == 0 &&
                 lines[i + 3] == std::string(50, '-');
    if (!whole) {
      ++tally.damagedLines;
      ++i;
      continue;
    }
    tally.paths.insert(lines[i + 1]);
    i += 4;
  }
  return tally;
}

// Eight writers, four through each of two mounts of one folder, into one
// report: a flock through one mount does not hold back the writers of the
// other, the lock file beside the report does.
TEST(TwoMounts, EveryRecordOfAWriterThatSaidSavedIsThereWholeAndOnce) {
  testing::TwoViews views;
  if (!views.Skip().empty()) GTEST_SKIP() << views.Skip();
  const int writers = 8;
  const int perWriter = Scale(150, 500);
  const int rounds = Scale(4, 20);
  TempDir dir;
  std::vector<std::vector<std::string>> files;
  for (int p = 0; p < writers; ++p) files.push_back(MakeFiles(dir, 'm', p, perWriter));
  int lost = 0, damaged = 0, doubled = 0, failedWriters = 0;
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove(views.Real() / "report.txt");
    std::vector<pid_t> children;
    for (int p = 0; p < writers; ++p) {
      std::vector<std::string> args{"--report", (views.View(p % 2) / "report.txt").string()};
      args.insert(args.end(), files[p].begin(), files[p].end());
      Spawned child = Spawn(BYTALLY_SUM_PATH, args, {}, true);
      CloseAll(child);
      children.push_back(child.Pid);
    }
    std::vector<int> exits;
    for (pid_t pid : children) exits.push_back(WaitExit(pid));
    Tally tally = TallyReport(ReadAll(views.Real() / "report.txt"));
    damaged += tally.damagedLines;
    for (int p = 0; p < writers; ++p) {
      failedWriters += exits[p] != 0 ? 1 : 0;
      for (const std::string& path : files[p]) {
        std::size_t times = tally.paths.count(path);
        lost += exits[p] == 0 && times == 0 ? 1 : 0;
        doubled += times > 1 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(lost, 0) << "records of writers that exited 0, missing";
  EXPECT_EQ(damaged, 0) << "lines of no whole record";
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(failedWriters, 0) << "each run holds the lock for well under the 2 s a writer waits";
  EXPECT_FALSE(std::filesystem::exists(views.Real() / "report.txt.lock")) << "no lock file left behind";
  std::cout << "[ figures  ] " << rounds << " rounds of " << writers << " writers x " << perWriter
            << " records through two mounts: " << lost << " lost, " << damaged << " damaged lines, " << doubled
            << " doubled, " << failedWriters << " writers failed\n";
}

// A client keeps the report's length it saw for about a second. A report
// whose last line lost its line break (a torn write) gets one from the next
// save, through one mount; a save through the other mount then must not
// take the length it saw before and put a second line break, an empty line,
// between the records.
TEST(TwoMounts, ASaveAfterAnotherClientsRecordStartsOnTheLineAfterIt) {
  testing::TwoViews views;
  if (!views.Skip().empty()) GTEST_SKIP() << views.Skip();
  const int runs = Scale(20, 200);
  TempDir dir;
  std::string image = dir.Write("board.bin", "abc").string();
  int damaged = 0;
  for (int run = 0; run < runs; ++run) {
    std::ofstream(views.Real() / "report.txt", std::ios::binary) << "torn";
    std::error_code ignored;
    (void)std::filesystem::file_size(views.View(1) / "report.txt", ignored);  // the second client caches the length
    for (int view : {0, 1}) {
      auto args = std::vector<std::string>{"--report", (views.View(view) / "report.txt").string(), image};
      ASSERT_EQ(testing::RunProcess(BYTALLY_SUM_PATH, args).ExitCode, 0);
    }
    Tally tally = TallyReport(ReadAll(views.Real() / "report.txt"));
    damaged += tally.damagedLines - 1;  // the torn line
    EXPECT_EQ(tally.paths.size(), 2u);
  }
  EXPECT_EQ(damaged, 0) << "lines of no whole record beside the torn one";
  std::cout << "[ figures  ] " << runs << " saves after another client's: " << damaged << " damaged lines\n";
}

// Two first saves to a new name, one through each mount, the one under a
// file size limit of 0 so that it fails and takes its new file back: the
// other's record must never go with it, and what it says must be so.
TEST(TwoMounts, AFailedFirstSaveNeverTakesTheOtherMountsRecordWithIt) {
  testing::TwoViews views;
  if (!views.Skip().empty()) GTEST_SKIP() << views.Skip();
  const int runs = Scale(200, 2000);
  TempDir dir;
  std::string image = dir.Write("board.bin", "abc").string();
  int lost = 0, saidSaved = 0;
  std::string firstComplaint;
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove(views.Real() / "report.txt");
    Spawned failing = Spawn(BYTALLY_SUM_PATH, {"--report", (views.View(0) / "report.txt").string(), image}, [] {
      rlimit none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
    });
    Spawned saving = Spawn(BYTALLY_SUM_PATH, {"--report", (views.View(1) / "report.txt").string(), image});
    testing::Finished saved = testing::WaitFor(saving);
    (void)testing::WaitFor(failing);
    bool there = TallyReport(ReadAll(views.Real() / "report.txt")).paths.count(image) == 1;
    // "记录已写入，但未能确认已保存到磁盘" says the record is there too.
    bool saidWritten = saved.ExitCode == 0 || saved.Err.find("记录已写入") != std::string::npos;
    if (saved.ExitCode != 0 && firstComplaint.empty())
      firstComplaint =
          "exit " + std::to_string(saved.ExitCode) + " signal " + std::to_string(saved.Signal) + ": " + saved.Err;
    saidSaved += saved.ExitCode == 0 ? 1 : 0;
    lost += saidWritten && !there ? 1 : 0;
  }
  EXPECT_EQ(lost, 0) << "saves that said their record is written, and it is not in the report";
  EXPECT_EQ(saidSaved, runs) << "a save that failed: " << firstComplaint;
  std::cout << "[ figures  ] " << runs << " first saves through two mounts, one failing: " << saidSaved << " saved, "
            << lost << " said written and not there\n";
}

// SIGINT, SIGTERM and SIGHUP 3 to 70 ms into a --report of 2,000 files,
// its output line-buffered as on a terminal: every sum line printed has its
// record in the report, the report holds only whole records, no empty report
// is left, and the run ends by the signal. A lock file is left only by a
// signal in the moment between taking it and writing under it, and then
// its holder is gone: the next save takes it over at once.
TEST(Interrupted, ARunEndsByTheSignalWithEveryPrintedSumRecorded) {
  const int rounds = Scale(20, 200);
  constexpr int kFiles = 2000;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  TempDir dir;
  auto files = MakeFiles(dir, 'i', 0, kFiles);
  auto report = dir / "report.txt";
  std::mt19937 random(7);
  int unrecorded = 0, damaged = 0, emptyLeft = 0, lockLeft = 0, wrongEnd = 0, interrupted = 0;
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove(report);
    int signal = signals[round % 3];
    std::vector<std::string> args{"-oL", BYTALLY_SUM_PATH, "--report", report.string()};
    args.insert(args.end(), files.begin(), files.end());
    Spawned child = Spawn("/usr/bin/stdbuf", args, [] {
      // stdbuf's library comes before the sanitizers' runtime there.
      std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
      ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
    });
    ::close(child.In);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + random() % 68));
    ::kill(child.Pid, signal);
    testing::Finished finished = testing::WaitFor(child);
    interrupted += finished.Signal != 0 ? 1 : 0;
    if (finished.Signal != signal && finished.ExitCode != 0) ++wrongEnd;
    std::error_code none;
    bool exists = std::filesystem::exists(report, none);
    Tally tally = exists ? TallyReport(ReadAll(report)) : Tally{};
    damaged += tally.damagedLines;
    emptyLeft += exists && tally.paths.empty() ? 1 : 0;
    if (std::filesystem::exists(dir / "report.txt.lock")) {
      auto started = std::chrono::steady_clock::now();
      testing::ProcessResult next = testing::RunProcess(BYTALLY_SUM_PATH, {"--report", report.string(), files[0]});
      bool takenOver = next.ExitCode == 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(2) &&
                       !std::filesystem::exists(dir / "report.txt.lock");
      lockLeft += takenOver ? 0 : 1;
    }
    std::istringstream out(finished.Out);
    for (std::string line; std::getline(out, line);) {
      std::string path = line.substr(line.find("  ") + 2);
      unrecorded += tally.paths.count(path) == 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(unrecorded, 0) << "sum lines printed whose record is not in the report";
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(emptyLeft, 0) << "empty reports left";
  EXPECT_EQ(lockLeft, 0) << "lock files left that the next save did not take over at once";
  EXPECT_EQ(wrongEnd, 0) << "runs that ended neither by the signal nor with 0";
  EXPECT_GT(interrupted, rounds / 2) << "too few signals came while the run went on";
  std::cout << "[ figures  ] " << rounds << " runs, " << interrupted
            << " ended by SIGINT, SIGTERM or SIGHUP: " << unrecorded << " printed sums not recorded, " << damaged
            << " damaged lines, " << emptyLeft << " empty reports, " << lockLeft << " lock files left\n";
}

// Under nohup SIGHUP is ignored, and a run that writes a report must go on
// through it to the end, every record in.
TEST(Interrupted, ASignalIgnoredWhenTheRunStartsStaysIgnored) {
  constexpr int kFiles = 2000;
  TempDir dir;
  auto files = MakeFiles(dir, 'h', 0, kFiles);
  auto report = dir / "report.txt";
  std::vector<std::string> args{"--report", report.string()};
  args.insert(args.end(), files.begin(), files.end());
  Spawned child = Spawn(
      BYTALLY_SUM_PATH, args, [] { ::signal(SIGHUP, SIG_IGN); }, true);
  CloseAll(child);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(child.Pid, SIGHUP);
  bool killed = false;
  EXPECT_EQ(WaitExit(child.Pid, &killed), 0);
  EXPECT_FALSE(killed);
  EXPECT_EQ(TallyReport(ReadAll(report)).paths.size(), static_cast<std::size_t>(kFiles));
}

// What a running process holds, read from /proc.
struct Footprint {
  long peakKiB = 0;
  std::size_t descriptors = 0;
};

long StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// True while the process sits in read() on its standard input.
bool WaitsOnStandardInput(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, fd;
  syscall >> number >> fd;
  // The number of read() on the processor the tests run on.
  return number == std::to_string(SYS_read) && fd == "0x0";
}

// Runs bytally-sum over count files with "-" after the first `pause` of
// them, and measures it while it waits on its standard input there. Runs that
// pause at different points have the very same command line, so what differs
// is only how many files have been checked.
Footprint Measure(const std::filesystem::path& folder, int count, const std::string& report, int pause) {
  std::vector<std::string> args;
  if (!report.empty()) args = {"--report", report};
  for (int k = 0; k < count; ++k) {
    if (k == pause) args.push_back("-");
    args.push_back(std::to_string(k));
  }
  if (pause >= count) args.push_back("-");
  std::string where = folder.string();
  Spawned child = Spawn(
      BYTALLY_SUM_PATH, args, [where] { (void)::chdir(where.c_str()); }, true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!WaitsOnStandardInput(child.Pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The checks running ahead of the one that waits settle within moments.
  auto descriptors = [&] {
    auto fds = std::filesystem::directory_iterator("/proc/" + std::to_string(child.Pid) + "/fd");
    return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
  };
  std::size_t seen = descriptors();
  for (int settled = 0; settled < 5 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::size_t now = descriptors();
    settled = now == seen ? settled + 1 : 0;
    seen = now;
  }
  Footprint footprint;
  footprint.peakKiB = StatusField(child.Pid, "VmHWM");
  footprint.descriptors = seen;
  CloseAll(child);
  EXPECT_EQ(WaitExit(child.Pid), 0);
  return footprint;
}

TEST(Load, ThousandsOfFilesAndRecordsGrowNeitherMemoryNorDescriptors) {
  const int files = Scale(10'000, 100'000);
  const int records = Scale(1'000, 10'000);
  // Runs differ by up to about 150 KiB with where the system places things;
  // a leak of 64 bytes a file would add 625 KiB over 10,000 files.
  [[maybe_unused]] constexpr long kSlackKiB = 512;
  TempDir dir;
  for (int k = 0; k < files; ++k) dir.Write(std::to_string(k), "ab");

  constexpr int kWarmUp = 10;  // the first checks allocate the read buffer once
  Footprint filesBefore = Measure(dir.Path(), files, {}, kWarmUp);
  Footprint filesAfter = Measure(dir.Path(), files, {}, files);
  auto report = (dir / "report.txt").string();
  Footprint recordsBefore = Measure(dir.Path(), records, report, kWarmUp);
  std::filesystem::remove(report);
  Footprint recordsAfter = Measure(dir.Path(), records, report, records);

#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer holds freed memory back on purpose
  EXPECT_LE(filesAfter.peakKiB - filesBefore.peakKiB, kSlackKiB);
  EXPECT_LE(recordsAfter.peakKiB - recordsBefore.peakKiB, kSlackKiB);
#endif
  EXPECT_EQ(filesAfter.descriptors, filesBefore.descriptors);
  EXPECT_EQ(recordsAfter.descriptors, recordsBefore.descriptors);
  // One record a file, and one for standard input once it ends.
  EXPECT_EQ(ParseReport(ReadAll(report)).size(), static_cast<std::size_t>(records) + 1);
  std::cout << "[ figures  ] peak memory " << filesBefore.peakKiB << " KiB after " << kWarmUp << " of " << files
            << " files, " << filesAfter.peakKiB << " KiB after all; " << recordsBefore.peakKiB << " KiB after "
            << kWarmUp << " of " << records << " records, " << recordsAfter.peakKiB
            << " KiB after all; open descriptors " << filesBefore.descriptors << " and " << filesAfter.descriptors
            << "\n";
}

// The first 16 MiB of a 64 MiB file, flipped between two random states of
// bytes 0..127 (nothing overflows) in 1 MiB writes by another process.
class FlippingImage {
 public:
  static constexpr std::size_t kMiB = std::size_t{1} << 20;
  static constexpr std::size_t kFlipped = 16 * kMiB;
  static constexpr std::size_t kLength = 64 * kMiB;

  explicit FlippingImage(const std::filesystem::path& path) : path_(path) {
    std::mt19937 random(7);
    for (std::string* state : {&before_, &after_}) {
      state->resize(kFlipped);
      for (char& byte : *state) byte = static_cast<char>(random() & 0x7F);
    }
    std::string image = before_ + std::string(kLength - kFlipped - kMiB, '\0') + std::string(kMiB, '\x01');
    std::ofstream(path_, std::ios::binary) << image;
    sums_[0] = SumOf(before_) + static_cast<std::int32_t>(kMiB);
    sums_[1] = SumOf(after_) + static_cast<std::int32_t>(kMiB);
  }
  ~FlippingImage() { Stop(); }

  // Starts the writer: it flips the states until stopped, block by block.
  void Start() {
    writer_ = ::fork();
    if (writer_ != 0) return;
    int fd = ::open(path_.c_str(), O_WRONLY);
    for (int turn = 1;; turn ^= 1) {
      const std::string& state = turn ? after_ : before_;
      for (std::size_t at = 0; at < kFlipped; at += kMiB) (void)::pwrite(fd, state.data() + at, kMiB, at);
    }
  }
  void Stop() {
    if (writer_ <= 0) return;
    ::kill(writer_, SIGKILL);
    ::waitpid(writer_, nullptr, 0);
    writer_ = -1;
  }
  bool IsAState(std::int32_t sum) const { return sum == sums_[0] || sum == sums_[1]; }

 private:
  static std::int32_t SumOf(const std::string& bytes) {
    std::int32_t sum = 0;
    for (char byte : bytes) sum += static_cast<unsigned char>(byte);
    return sum;
  }
  std::filesystem::path path_;
  std::string before_, after_;
  std::int32_t sums_[2] = {};
  pid_t writer_ = -1;
};

// Read on every thread while another process rewrites it, the file gives
// the sum of the state before or after, or "changed while reading"; never a
// sum of slices read at different moments.
TEST(RewriteRace, ASumIsTheStateBeforeOrAfterNeverAMix) {
  const int rounds = Scale(60, 1000);
  TempDir dir;
  auto path = dir / "image.bin";
  FlippingImage image(path);
  image.Start();
  int sums = 0, changed = 0, wrong = 0;
  ReadBuffer buffer;
  for (int round = 0; round < rounds; ++round) {
    Result<std::int32_t> sum = ByteSum(testing::U16(path), SumThreads(), buffer);
    if (sum.Ok()) {
      ++sums;
      bool state = image.IsAState(sum.Value());
      EXPECT_TRUE(state) << "round " << round << " gave " << sum.Value() << ", no state the file had";
      wrong += state ? 0 : 1;
    } else {
      EXPECT_EQ(sum.Failure().Kind, FailureKind::ChangedWhileReading)
          << "round " << round << ": " << ToUtf8(FailureReason(sum.Failure(), FailedFile::Checked, Language::English));
      ++changed;
    }
  }
  image.Stop();
  EXPECT_EQ(wrong, 0);
  std::cout << "[ figures  ] " << rounds << " rounds on " << SumThreads() << " threads: " << sums << " sums, " << wrong
            << " wrong, " << changed << " changed while reading\n";
}

}  // namespace
}  // namespace bytally
