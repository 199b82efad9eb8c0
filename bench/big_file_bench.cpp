// Times bytally-sum on one cached 2 GiB file of zeros against dd (reading the
// bytes at all) and b3sum, as whole processes interleaved run by run, on two
// cores and on all, with the file in the page cache two ways:
//   - as written in 1 MiB writes: the cache holds it in pages of up to 1 MiB
//   - read back from the disk: the cache holds it in large (2 MiB) pages
// Prints medians, the ratios to dd and b3sum, and bytally-sum's peak memory.
// BYTALLY_BASELINE=/path/to/an/older/bytally-sum adds that build.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "quiet_spawn.h"

namespace {

namespace fs = std::filesystem;
using Command = std::vector<std::string>;

constexpr int kRuns = 11;
constexpr std::uint64_t kBigBytes = std::uint64_t{2} << 30;
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
// Older than the longest window in which a file counts as just written.
constexpr auto kPastRecentStamps = std::chrono::seconds(4);
constexpr unsigned kTwoCores = 2;

struct Run {
  double seconds = 0;
  long maxRssKiB = 0;
};

Run RunOnce(const Command& command) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = bytally::bench::SpawnQuietly(command);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxRssKiB = usage.ru_maxrss;
  return run;
}

void WriteZeros(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::vector<char> block(kWriteBlock);
  for (std::uint64_t written = 0; written < kBigBytes; written += block.size()) {
    std::fwrite(block.data(), 1, block.size(), out);
  }
  std::fclose(out);
}

// Drops the file from the cache and reads it back from the disk.
void ReadBackFromDisk(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  RunOnce({"cat", path});
}

// The first cores this process may use, or all of them.
void UseCores(unsigned count) {
  static cpu_set_t all = [] {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return set;
  }();
  cpu_set_t chosen = all;
  if (count > 0) {
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(count); ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &chosen);
        ++taken;
      }
    }
  }
  sched_setaffinity(0, sizeof chosen, &chosen);
}

struct Tool {
  std::string name;
  Command command;
  std::vector<Run> runs;
};

double MedianSeconds(const Tool& tool) {
  std::vector<double> s;
  for (const Run& r : tool.runs) s.push_back(r.seconds);
  std::sort(s.begin(), s.end());
  return s[s.size() / 2];
}

void Measure(const char* title, std::vector<Tool> tools) {
  for (Tool& t : tools) RunOnce(t.command);  // warms each program
  for (int run = 0; run < kRuns; ++run) {
    for (Tool& t : tools) t.runs.push_back(RunOnce(t.command));
  }
  double dd = 0, b3sum = 0;
  for (const Tool& t : tools) {
    if (t.name == "dd") dd = MedianSeconds(t);
    if (t.name == "b3sum") b3sum = MedianSeconds(t);
  }
  std::printf("\n%s, medians of %d interleaved runs:\n", title, kRuns);
  for (const Tool& t : tools) {
    long rss = 0;
    for (const Run& r : t.runs) rss = std::max(rss, r.maxRssKiB);
    double m = MedianSeconds(t);
    std::printf("  %-22s %.4f s  %.2f x dd  %.2f x b3sum  peak %ld KiB\n", t.name.c_str(), m, m / dd, m / b3sum, rss);
  }
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("bytally-big-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string big = (dir / "zeros.bin").string();
  WriteZeros(big);
  std::this_thread::sleep_for(kPastRecentStamps);
  std::vector<Tool> tools{{"bytally-sum", {BYTALLY_SUM_PATH, big}, {}},
                          {"dd", {"dd", "if=" + big, "of=/dev/null", "bs=128k"}, {}},
                          {"b3sum", {"b3sum", big}, {}}};
  if (const char* baseline = std::getenv("BYTALLY_BASELINE")) tools.push_back({"baseline", {baseline, big}, {}});
  RunOnce({"cat", big});
  for (const char* state : {"as written in 1 MiB writes", "read back from the disk"}) {
    if (std::string(state) != "as written in 1 MiB writes") ReadBackFromDisk(big);
    std::string title = std::string("2 GiB of zeros, cached ") + state;
    UseCores(kTwoCores);
    Measure((title + ", 2 cores").c_str(), tools);
    UseCores(0);
    Measure((title + ", all cores").c_str(), tools);
  }
  fs::remove_all(dir);
  return 0;
}
