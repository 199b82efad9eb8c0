// Times bytally-sum against dd (the cost of reading the bytes at all) and
// coreutils "sum -s" on the same cached files, as whole processes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr std::uint64_t kZerosBytes = std::uint64_t{2} << 30;  // 2 GiB
constexpr std::uint64_t kRandomBytes = 16'000'000;             // 16 MB, sums below the limit
constexpr double kMaxRatioToDd = 1.15;
constexpr double kMinSpeedupOverSum = 1.5;
constexpr long kMaxMemoryGrowthKiB = 1024;

struct Timing {
  double seconds;
  long maxRssKiB;
};

Timing RunOnce(const std::vector<std::string>& command) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    std::exit(1);
  }
  return Timing{seconds, usage.ru_maxrss};
}

void WriteFile(const std::filesystem::path& path, std::uint64_t size, bool random) {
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Tool {
  const char* name;
  std::vector<std::string> (*command)(const std::string& file);
};

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bytally-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::pair<const char*, std::filesystem::path> files[] = {{"2 GiB zeros", dir / "zeros.bin"},
                                                                 {"16 MB random", dir / "random.bin"}};
  WriteFile(files[0].second, kZerosBytes, false);
  WriteFile(files[1].second, kRandomBytes, true);

  const Tool tools[] = {
      {"bytally-sum", [](const std::string& f) { return std::vector<std::string>{BYTALLY_SUM_PATH, f}; }},
      {"dd bs=128k", [](const std::string& f) { return std::vector<std::string>{"dd", "if=" + f, "of=/dev/null", "bs=128k"}; }},
      {"sum -s", [](const std::string& f) { return std::vector<std::string>{"sum", "-s", f}; }},
  };
  constexpr std::size_t kTools = std::size(tools);

  long rss[2] = {0, 0};
  double medians[2][kTools] = {};
  std::printf("%-14s %-12s %10s %10s %12s\n", "file", "tool", "median s", "vs dd", "max RSS KiB");
  for (std::size_t f = 0; f < std::size(files); ++f) {
    std::string file = files[f].second.string();
    for (const auto& tool : tools) RunOnce(tool.command(file));  // warm the page cache
    std::vector<double> seconds[kTools];
    long maxRss[kTools] = {};
    // Round robin, so that any drift of the machine touches every tool alike.
    for (int run = 0; run < kRuns; ++run) {
      for (std::size_t t = 0; t < kTools; ++t) {
        Timing timing = RunOnce(tools[t].command(file));
        seconds[t].push_back(timing.seconds);
        maxRss[t] = std::max(maxRss[t], timing.maxRssKiB);
      }
    }
    for (std::size_t t = 0; t < kTools; ++t) medians[f][t] = Median(seconds[t]);
    for (std::size_t t = 0; t < kTools; ++t) {
      std::printf("%-14s %-12s %10.4f %10.2f %12ld\n", files[f].first, tools[t].name, medians[f][t],
                  medians[f][t] / medians[f][1], maxRss[t]);
    }
    rss[f] = maxRss[0];
  }

  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  double toDd = medians[0][0] / medians[0][1];
  std::printf("\n2 GiB: bytally-sum takes %.2fx the time of dd (target <= %.2f): %s\n", toDd, kMaxRatioToDd,
              verdict(toDd <= kMaxRatioToDd));
  for (std::size_t f = 0; f < std::size(files); ++f) {
    double speedup = medians[f][2] / medians[f][0];
    double floor = medians[f][2] / medians[f][1];
    std::printf("%s: bytally-sum is %.2fx as fast as sum -s (target >= %.1f; dd, which only reads, is %.2fx): %s\n",
                files[f].first, speedup, kMinSpeedupOverSum, floor, verdict(speedup >= kMinSpeedupOverSum));
  }
  long growth = rss[0] - rss[1];
  std::printf("peak memory: %ld KiB on 2 GiB, %ld KiB on 16 MB, difference %ld KiB (target <= %ld): %s\n", rss[0],
              rss[1], growth, kMaxMemoryGrowthKiB, verdict(growth <= kMaxMemoryGrowthKiB));
  std::filesystem::remove_all(dir);
  return 0;
}
