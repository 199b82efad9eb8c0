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

#include "check/byte_sum.h"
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
      wrong += image.IsAState(sum.Value()) ? 0 : 1;
    } else {
      EXPECT_EQ(sum.Failure().Kind, FailureKind::ChangedWhileReading);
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
