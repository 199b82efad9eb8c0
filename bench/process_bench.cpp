// Times bytally-sum against its peers as whole processes on the same cached
// files, interleaved run by run, and prints medians against the targets.
//   - one 2 GiB file of zeros: dd (reading the bytes at all), cat, sum -s, b3sum
//   - 1,000 files of 1 MiB and 10,000 of 4 KiB: sum -s and cat
//   - --report on the 10,000 files against the same run without it
//   - --check of 20,000 records of 2,000 files against summing those files
//   - -c of a sum list of 10,000 files against sha256sum -c of its list
//   - peak memory on 16 MB and on 2 GiB, and the threads bytally-sum used
// BYTALLY_BASELINE=/path/to/an/older/bytally-sum adds that build to every table.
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
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "quiet_spawn.h"

namespace {

namespace fs = std::filesystem;
using Command = std::vector<std::string>;

constexpr int kRuns = 7;
// Older than the longest window in which a file counts as just written (whole-second stamps).
constexpr auto kPastRecentStamps = std::chrono::seconds(4);
constexpr std::uint64_t kBigBytes = std::uint64_t{2} << 30;  // 2 GiB
constexpr std::uint64_t kRandomBytes = 16'000'000;           // 16 MB, sums below the limit

struct Timing {
  double seconds = 0;
  long maxRssKiB = 0;
  long threads = 0;
};

// Threads and peak memory (VmHWM) of a running process, from /proc. The
// peak of wait4's rusage would be this program's own: the kernel carries it
// over from the spawning process across exec.
void Sample(pid_t pid, Timing& timing) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) timing.threads = std::max(timing.threads, std::stol(line.substr(8)));
    if (line.rfind("VmHWM:", 0) == 0) timing.maxRssKiB = std::max(timing.maxRssKiB, std::stol(line.substr(6)));
  }
}

// Runs command with its output thrown away; watches how many threads it has.
Timing RunOnce(const Command& command) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = bytally::bench::SpawnQuietly(command);
  Timing timing;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    Sample(pid, timing);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    std::exit(1);
  }
  return timing;
}

void WriteFile(const fs::path& path, std::uint64_t size, bool random) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::vector<unsigned char> block(1 << 20);
  std::mt19937_64 generator(2026);
  for (std::uint64_t written = 0; written < size;) {
    if (random) {
      for (auto& b : block) b = static_cast<unsigned char>(generator());
    }
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - written));
    std::fwrite(block.data(), 1, n, out);
    written += n;
  }
  std::fclose(out);
}

std::vector<std::string> ManyFiles(const fs::path& folder, int count, std::uint64_t size) {
  fs::create_directories(folder);
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) {
    names.push_back((folder / std::to_string(k)).string());
    WriteFile(names.back(), size, true);
  }
  return names;
}

// Runs command once with its standard output into the file at path.
void RunInto(const Command& command, const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Found(const std::string& program) { return std::system(("command -v " + program + " >/dev/null").c_str()) == 0; }

struct Tool {
  std::string name;
  Command command;
  std::function<void()> before;  // runs before each timed run, untimed
};

struct Result {
  std::string name;
  double median = 0;
  long maxRssKiB = 0;
  long threads = 0;
};

// Every tool once to warm the cache, then kRuns rounds, one run of each tool a round.
std::vector<Result> Measure(const char* title, const std::vector<Tool>& tools, std::size_t reference) {
  for (const Tool& tool : tools) {
    if (tool.before) tool.before();
    RunOnce(tool.command);
  }
  std::vector<std::vector<double>> seconds(tools.size());
  std::vector<Result> results(tools.size());
  for (int run = 0; run < kRuns; ++run) {
    for (std::size_t t = 0; t < tools.size(); ++t) {
      if (tools[t].before) tools[t].before();
      Timing timing = RunOnce(tools[t].command);
      seconds[t].push_back(timing.seconds);
      results[t].maxRssKiB = std::max(results[t].maxRssKiB, timing.maxRssKiB);
      results[t].threads = std::max(results[t].threads, timing.threads);
    }
  }
  std::printf("\n%s\n%-28s %10s %8s %12s %8s\n", title, "tool", "median s", "ratio", "peak RSS KiB", "threads");
  for (std::size_t t = 0; t < tools.size(); ++t) {
    results[t].name = tools[t].name;
    results[t].median = Median(seconds[t]);
  }
  for (const Result& r : results) {
    std::printf("%-28s %10.4f %8.2f %12ld %8ld\n", r.name.c_str(), r.median, r.median / results[reference].median,
                r.maxRssKiB, r.threads);
  }
  return results;
}

Command With(Command command, const std::vector<std::string>& files) {
  command.insert(command.end(), files.begin(), files.end());
  return command;
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// The files every measure reads, in a folder of their own.
struct Fixture {
  fs::path dir;
  std::string big;
  std::string random;
  std::vector<std::string> mebibyteFiles;
  std::vector<std::string> smallFiles;
  std::string report;
  std::string baseline;  // BYTALLY_BASELINE, a bytally-sum to compare with
};

Fixture MakeFixture() {
  Fixture f;
  f.dir = fs::temp_directory_path() / ("bytally-bench-" + std::to_string(getpid()));
  fs::create_directories(f.dir);
  f.big = (f.dir / "zeros.bin").string();
  f.random = (f.dir / "random.bin").string();
  WriteFile(f.big, kBigBytes, false);
  WriteFile(f.random, kRandomBytes, true);
  f.mebibyteFiles = ManyFiles(f.dir / "1mib", 1000, 1 << 20);
  f.smallFiles = ManyFiles(f.dir / "4kib", 10000, 4096);
  f.report = (f.dir / "report.txt").string();
  const char* baselineEnv = std::getenv("BYTALLY_BASELINE");
  f.baseline = baselineEnv ? baselineEnv : "";
  return f;
}

std::vector<Tool> WithBaseline(const Fixture& f, std::vector<Tool> tools, const std::vector<std::string>& files) {
  if (!f.baseline.empty()) tools.push_back({"bytally-sum (baseline)", With({f.baseline}, files), {}});
  return tools;
}

// bytally-sum, sum -s and cat over many files, the ratio to sum -s.
std::vector<Result> MeasureManyFiles(const Fixture& f, const char* title, const std::vector<std::string>& files) {
  return Measure(title,
                 WithBaseline(f,
                              {{"bytally-sum", With({BYTALLY_SUM_PATH}, files), {}},
                               {"sum -s", With({"sum", "-s"}, files), {}},
                               {"cat", With({"cat"}, files), {}}},
                              files),
                 1);
}

std::vector<Result> MeasureReport(const Fixture& f) {
  std::string report = f.report;
  auto dropReport = [report] { fs::remove(report); };
  std::vector<Tool> reportTools{
      {"bytally-sum", With({BYTALLY_SUM_PATH}, f.smallFiles), dropReport},
      {"bytally-sum --report", With({BYTALLY_SUM_PATH, "--report", report}, f.smallFiles), dropReport}};
  if (!f.baseline.empty()) {
    reportTools.push_back({"baseline --report", With({f.baseline, "--report", report}, f.smallFiles), dropReport});
  }
  return Measure("--report on 10,000 files of 4 KiB (ratio: to the run without it)", reportTools, 0);
}

// --check: 20,000 records of 2,000 files (each saved ten times) beside
// summing those files; ten times the records for what memory does.
std::vector<Result> MeasureCheck(const Fixture& f) {
  std::vector<std::string> checkedFiles(f.smallFiles.begin(), f.smallFiles.begin() + 2000);
  std::string checkReport = (f.dir / "check.txt").string();
  std::string bigCheckReport = (f.dir / "check-200k.txt").string();
  for (int round = 0; round < 10; ++round) RunOnce(With({BYTALLY_SUM_PATH, "--report", checkReport}, checkedFiles));
  {
    std::ifstream in(checkReport, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(bigCheckReport, std::ios::binary);
    for (int copy = 0; copy < 10; ++copy) out << text;
  }
  return Measure("--check of 20,000 records of 2,000 files of 4 KiB (ratio: to summing the files)",
                 {{"bytally-sum FILES", With({BYTALLY_SUM_PATH}, checkedFiles), {}},
                  {"bytally-sum --check", {BYTALLY_SUM_PATH, "--check", checkReport}, {}},
                  {"--check, 200,000 records", {BYTALLY_SUM_PATH, "--check", bigCheckReport}, {}}},
                 0);
}

// -c of a sum list of the 10,000 files beside sha256sum -c of its own list of them.
std::vector<Result> MeasureList(const Fixture& f) {
  RunInto(With({BYTALLY_SUM_PATH}, f.smallFiles), (f.dir / "SUMS").string());
  std::vector<Tool> listTools{{"bytally-sum -c", {BYTALLY_SUM_PATH, "-c", (f.dir / "SUMS").string()}, {}}};
  if (Found("sha256sum")) {
    RunInto(With({"sha256sum"}, f.smallFiles), (f.dir / "SHA256SUMS").string());
    listTools.push_back({"sha256sum -c", {"sha256sum", "-c", (f.dir / "SHA256SUMS").string()}, {}});
  }
  return Measure("-c of a list of 10,000 files of 4 KiB (ratio: to bytally-sum -c)", listTools, 0);
}

struct Measured {
  std::vector<Result> big, mebibyte, small, report, check, list, memory;
  bool haveB3sum = false;
};

void PrintFileTargets(const Measured& m) {
  double toDd = m.big[0].median / m.big[1].median;
  std::printf("\nTargets\n");
  std::printf("2 GiB: %.2fx the time of dd (target <= 0.50): %s\n", toDd, Verdict(toDd <= 0.5));
  if (m.haveB3sum) {
    double toB3 = m.big[0].median / m.big[4].median;
    std::printf("2 GiB: %.2fx the time of b3sum (target <= 1.00): %s\n", toB3, Verdict(toB3 <= 1.0));
  }
  double toSumMib = m.mebibyte[0].median / m.mebibyte[1].median;
  std::printf("1,000 x 1 MiB: %.2fx the time of sum -s (target <= 0.50): %s\n", toSumMib, Verdict(toSumMib <= 0.5));
  double toSumSmall = m.small[0].median / m.small[1].median;
  std::printf("10,000 x 4 KiB: %.2fx the time of sum -s (target <= 0.80): %s\n", toSumSmall,
              Verdict(toSumSmall <= 0.8));
}

void PrintRecordTargets(const Measured& m) {
  double perRecordUs = (m.report[1].median - m.report[0].median) / 10000 * 1e6;
  std::printf("--report: %.1f us a record over the run without it (target <= 40): %s\n", perRecordUs,
              Verdict(perRecordUs <= 40));
  double checkRatio = m.check[1].median / m.check[0].median;
  std::printf("--check, 20,000 records: %.2fx summing the 2,000 files (target <= 2.00): %s\n", checkRatio,
              Verdict(checkRatio <= 2.0));
  std::printf("--check peak memory: %ld KiB on 20,000 records, %ld KiB on 200,000\n", m.check[1].maxRssKiB,
              m.check[2].maxRssKiB);
  if (m.list.size() > 1) {
    std::printf("-c, 10,000 files: %.4f s, sha256sum -c %.4f s (%.2fx)\n", m.list[0].median, m.list[1].median,
                m.list[0].median / m.list[1].median);
  }
  long peakBig = m.big[0].maxRssKiB, peakSmall = m.memory[0].maxRssKiB;
  std::printf(
      "peak memory: %ld KiB on 2 GiB (target <= 16384), %ld KiB on 16 MB, difference %ld KiB (target <= 4096): %s\n",
      peakBig, peakSmall, peakBig - peakSmall, Verdict(peakBig <= 16384 && peakBig - peakSmall <= 4096));
  std::printf("threads on 2 GiB: %ld\n", m.big[0].threads);
}

// Where users wait on a short run: the cost of a record on all cores and
// on two, many small files, and one file of 1 MiB as a build script calls it.
// Timed exactly (spawned and waited for, nothing sampled meanwhile),
// interleaved run by run, medians.
constexpr int kShortRounds = 11;
// 30 pairs were too few: the same two builds came out at 1.25x in 30 pairs and 1.05x in 300.
constexpr int kOneFilePairs = 301;
constexpr double kSmallFiles = 10000;

double TimeOnce(const Command& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int status = 0;
  pid_t pid = -1;
  auto start = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median seconds of each command, rounds runs each, one of each a round, before each run.
std::vector<double> Interleaved(const std::vector<Command>& commands, int rounds, const std::function<void()>& before) {
  std::vector<std::vector<double>> seconds(commands.size());
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the cache
    for (std::size_t c = 0; c < commands.size(); ++c) {
      if (before) before();
      double taken = TimeOnce(commands[c]);
      if (round >= 0) seconds[c].push_back(taken);
    }
  }
  std::vector<double> medians;
  for (const auto& s : seconds) medians.push_back(Median(s));
  return medians;
}

Command OnTwoCores(Command command) {
  command.insert(command.begin(), {"taskset", "-c", "0,1"});
  return command;
}

// The cost of a record over the run without --report, in microseconds; of the baseline too if given.
void PrintRecordCost(const Fixture& f, bool twoCores) {
  auto on = [&](Command command) { return twoCores ? OnTwoCores(std::move(command)) : command; };
  std::string report = f.report;
  std::vector<Command> commands{on(With({BYTALLY_SUM_PATH}, f.smallFiles)),
                                on(With({BYTALLY_SUM_PATH, "--report", report}, f.smallFiles))};
  if (!f.baseline.empty()) {
    commands.push_back(on(With({f.baseline}, f.smallFiles)));
    commands.push_back(on(With({f.baseline, "--report", report}, f.smallFiles)));
  }
  std::vector<double> m = Interleaved(commands, kShortRounds, [report] { fs::remove(report); });
  double cost = (m[1] - m[0]) / kSmallFiles * 1e6;
  std::printf("--report of 10,000 files of 4 KiB, %s: %.4f s against %.4f s, %.1f us a record (target <= 10): %s\n",
              twoCores ? "taskset -c 0,1" : "all cores", m[1], m[0], cost, Verdict(cost <= 10));
  if (m.size() > 2) std::printf("  baseline: %.1f us a record\n", (m[3] - m[2]) / kSmallFiles * 1e6);
}

// One file of 1 MiB against sum -s (and the baseline), on all cores or with
// this bench, and so every program it starts, kept to its first core.
void PrintOneFile(const Fixture& f, bool oneCore) {
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (oneCore) {
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &first);
        break;
      }
    }
    sched_setaffinity(0, sizeof first, &first);
  }
  const std::string& one = f.mebibyteFiles.front();
  std::vector<Command> commands{{BYTALLY_SUM_PATH, one}, {"sum", "-s", one}};
  if (!f.baseline.empty()) commands.push_back({f.baseline, one});
  std::vector<double> single = Interleaved(commands, kOneFilePairs, {});
  sched_setaffinity(0, sizeof all, &all);
  std::printf("one file of 1 MiB, the whole process, %s: %.3f ms, sum -s %.3f ms, %.2fx (target <= 1.00): %s\n",
              oneCore ? "one core" : "all cores", single[0] * 1e3, single[1] * 1e3, single[0] / single[1],
              Verdict(single[0] / single[1] <= 1.0));
  if (single.size() > 2) std::printf("  baseline: %.3f ms, %.2fx\n", single[2] * 1e3, single[0] / single[2]);
}

void PrintShortRuns(const Fixture& f) {
  std::printf("\nShort runs (exact times, interleaved, medians)\n");
  PrintRecordCost(f, false);
  PrintRecordCost(f, true);
  std::vector<double> small =
      Interleaved({With({BYTALLY_SUM_PATH}, f.smallFiles), With({"sum", "-s"}, f.smallFiles)}, kShortRounds, {});
  std::printf("10,000 files of 4 KiB, all cores: %.4f s, sum -s %.4f s, %.2fx (target <= 0.32): %s\n", small[0],
              small[1], small[0] / small[1], Verdict(small[0] / small[1] <= 0.32));
  if (!f.baseline.empty()) {
    std::vector<double> old =
        Interleaved({With({BYTALLY_SUM_PATH}, f.smallFiles), With({f.baseline}, f.smallFiles)}, kShortRounds, {});
    std::printf("  against the baseline: %.4f s, baseline %.4f s, %.2fx\n", old[0], old[1], old[0] / old[1]);
  }
  PrintOneFile(f, false);
  PrintOneFile(f, true);
}

}  // namespace

int main() {
  Fixture f = MakeFixture();
  // Files stamped this recently are read twice (a write in the clock's tick
  // leaves no trace); the bench measures the files users mostly check.
  std::this_thread::sleep_for(kPastRecentStamps);
  std::printf("bytally-sum %s on %u hardware threads; medians of %d interleaved runs\n", BYTALLY_SUM_PATH,
              std::thread::hardware_concurrency(), kRuns);
  Measured m;
  std::vector<Tool> bigTools{{"bytally-sum", {BYTALLY_SUM_PATH, f.big}, {}},
                             {"dd bs=128k", {"dd", "if=" + f.big, "of=/dev/null", "bs=128k"}, {}},
                             {"cat", {"cat", f.big}, {}},
                             {"sum -s", {"sum", "-s", f.big}, {}}};
  m.haveB3sum = Found("b3sum");
  if (m.haveB3sum) bigTools.push_back({"b3sum", {"b3sum", f.big}, {}});
  m.big = Measure("2 GiB of zeros, cached (ratio: to dd)", WithBaseline(f, bigTools, {f.big}), 1);
  m.mebibyte = MeasureManyFiles(f, "1,000 files of 1 MiB (ratio: to sum -s)", f.mebibyteFiles);
  m.small = MeasureManyFiles(f, "10,000 files of 4 KiB (ratio: to sum -s)", f.smallFiles);
  m.report = MeasureReport(f);
  m.check = MeasureCheck(f);
  m.list = MeasureList(f);
  m.memory = Measure("16 MB of random bytes (peak memory against 2 GiB)",
                     WithBaseline(f, {{"bytally-sum", {BYTALLY_SUM_PATH, f.random}, {}}}, {f.random}), 0);
  PrintFileTargets(m);
  PrintRecordTargets(m);
  PrintShortRuns(f);
  fs::remove_all(f.dir);
  return 0;
}
