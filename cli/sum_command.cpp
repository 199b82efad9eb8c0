#include "cli/sum_command.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "check/byte_sum.h"
#include "check/check_record.h"
#include "check/check_texts.h"
#include "check/os_file.h"
#include "check/text_encoding.h"

namespace bytally {
namespace {

constexpr std::string_view kStandardInput = "-";
constexpr std::string_view kReportOption = "--report";

void PrintError(const std::string& subject, const std::u16string& reason) {
  std::fprintf(stderr, "bytally-sum: %s: %s\n", subject.c_str(), ToUtf8(reason).c_str());
}

std::u16string CheckedPath(const std::string& file) {
  std::u16string given = FromUtf8(file);
  if (file == kStandardInput) return given;
  std::error_code ignored;
  // Absolute and without "." or ".." parts; symbolic links stay as given.
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(given), ignored).lexically_normal();
  return absolute.empty() ? given : absolute.u16string();
}

// One output line: the sum, two blanks, the name. On POSIX a name with a line
// break or a backslash is written with \n, \r and \\, and the line starts
// with a backslash, as the common checksum tools do, so that no name can split
// a line or pass for another. Windows names hold none of them.
std::string SumLine(const std::u16string& shown, const std::string& file) {
  std::string name = file;
#ifndef _WIN32
  if (file.find_first_of("\n\r\\") != std::string::npos) {
    name.clear();
    for (char c : file) {
      if (c == '\n') {
        name += "\\n";
      } else if (c == '\r') {
        name += "\\r";
      } else if (c == '\\') {
        name += "\\\\";
      } else {
        name += c;
      }
    }
    name.insert(0, "  ");
    name.insert(0, ToUtf8(shown));
    name.insert(0, 1, '\\');
    return name + "\n";
  }
#endif
  return ToUtf8(shown) + "  " + name + "\n";
}

SumOutcome SumOne(const std::string& file, std::int32_t& sum, unsigned threads, ReadBuffer& buffer) {
  if (file == kStandardInput) {
    OsFile input = OsFile::StandardInput();
    return ByteSumOfStream(input, sum);
  }
  return ByteSum(FromUtf8(file), sum, threads, buffer);
}

// What one check came to: the text the window would show, or why it failed.
struct CheckResult {
  bool Ok = false;
  std::u16string Text;
};

CheckResult CheckOne(const std::string& file, unsigned threads, ReadBuffer& buffer) {
  std::int32_t sum = 0;
  SumOutcome outcome = SumOne(file, sum, threads, buffer);
  switch (outcome.Status) {
    case SumStatus::Done: return CheckResult{true, FormatSumText(sum)};
    case SumStatus::SumOverflow: return CheckResult{false, texts::kOverflowPrompt};
    case SumStatus::FileFailed: break;
  }
  return CheckResult{false, FailureReason(outcome.Failure)};
}

// Checks the files on several threads while the caller takes the results in
// the order of the arguments. Standard input is read by the caller, in its
// turn, so it is read once and in order. Each result has a flag of its own
// to wait on, so a finished check wakes the caller alone.
class ParallelChecks {
 public:
  explicit ParallelChecks(const std::vector<std::string>& files)
      : files_(files), results_(files.size()), ready_(new std::atomic<bool>[files.size()]) {
    for (std::size_t i = 0; i < files.size(); ++i) ready_[i] = false;
    unsigned workers = static_cast<unsigned>(std::min<std::size_t>(SumThreads(), files.size()));
    // A single file gets every thread to itself; several share them out.
    perFile_ = files.size() == 1 ? SumThreads() : std::max(1u, SumThreads() / std::max(1u, workers));
    if (files.size() < 2) return;
    for (unsigned w = 0; w < workers; ++w) workers_.emplace_back([this] { Work(); });
  }
  ~ParallelChecks() {
    stop_ = true;
    taken_.fetch_add(kAhead);
    taken_.notify_all();
    workers_.clear();  // joins
  }
  ParallelChecks(const ParallelChecks&) = delete;
  ParallelChecks& operator=(const ParallelChecks&) = delete;

  CheckResult Take(std::size_t index) {
    CheckResult result;
    if (workers_.empty() || files_[index] == kStandardInput) {
      result = CheckOne(files_[index], perFile_, buffer_);
    } else {
      ready_[index].wait(false);
      result = std::move(results_[index]);
    }
    taken_.store(index + 1);
    // Waiting workers are woken once every kWakeEvery results, not for each.
    if ((index + 1) % kWakeEvery == 0 && waiting_.load() > 0) taken_.notify_all();
    return result;
  }

 private:
  // Workers keep at most this many results ahead of the caller, so what is
  // held does not grow with the number of files.
  static constexpr std::size_t kAhead = 256;
  // Smaller than kAhead, so a waiting worker is always woken in time.
  static constexpr std::size_t kWakeEvery = 32;

  // One read buffer a worker, for the whole run.
  void Work() {
    ReadBuffer buffer;
    while (!stop_) {
      std::size_t index = next_.fetch_add(1);
      if (index >= files_.size()) return;
      for (std::size_t taken = taken_.load(); index >= taken + kAhead && !stop_; taken = taken_.load()) {
        waiting_.fetch_add(1);
        taken_.wait(taken);
        waiting_.fetch_sub(1);
      }
      if (stop_) return;
      if (files_[index] == kStandardInput) continue;
      results_[index] = CheckOne(files_[index], perFile_, buffer);
      ready_[index].store(true);
      ready_[index].notify_one();
    }
  }

  const std::vector<std::string>& files_;
  std::vector<CheckResult> results_;
  std::unique_ptr<std::atomic<bool>[]> ready_;
  unsigned perFile_ = 1;
  ReadBuffer buffer_;  // the caller's
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> taken_{0};
  std::atomic<int> waiting_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::jthread> workers_;
};

}  // namespace

const char* const kUsage = "usage: bytally-sum [--report REPORT] [--] [FILE...]\n";

Result<SumRequest, UsageError> ParseSumRequest(const std::vector<std::string>& args) {
  SumRequest request;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options || arg == kStandardInput || arg.empty() || arg[0] != '-') {
      request.Files.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--help" || arg == "-h") {
      request.Help = true;
    } else if (arg == "--version") {
      request.Version = true;
    } else if (arg == kReportOption) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError{"--report needs a file name"};
      request.Report = args[++i];
    } else if (arg.rfind(std::string(kReportOption) + "=", 0) == 0) {
      request.Report = arg.substr(kReportOption.size() + 1);
      if (request.Report.empty()) return UsageError{"--report needs a file name"};
    } else {
      return UsageError{"unknown option " + arg};
    }
  }
  if (request.Files.empty()) request.Files.emplace_back(kStandardInput);
  return request;
}

int RunSumRequest(const SumRequest& request) {
  int exitCode = 0;
  bool recorded = false;
  ParallelChecks checks(request.Files);
  for (std::size_t i = 0; i < request.Files.size(); ++i) {
    const std::string& file = request.Files[i];
    CheckResult result = checks.Take(i);
    if (!result.Ok) {
      PrintError(file, result.Text);
      exitCode = 1;
      continue;
    }
    std::fputs(SumLine(result.Text, file).c_str(), stdout);
    if (request.Report.empty()) continue;
    // Each record is one whole write under the report's lock; the disk is
    // asked to keep them once, at the end of the run.
    Done saved = AppendCheckRecord(FromUtf8(request.Report), CheckedPath(file), result.Text, RecordSync::AtEnd);
    if (!saved.Ok()) {
      PrintError(request.Report, FailureReason(saved.Failure(), FailedFile::Report));
      exitCode = 1;
    } else {
      recorded = true;
    }
  }
  if (recorded) {
    if (Done synced = SyncReport(FromUtf8(request.Report)); !synced.Ok()) {
      PrintError(request.Report, FailureReason(synced.Failure(), FailedFile::Report));
      exitCode = 1;
    }
  }
  // A full disk or a closed pipe on standard output loses sums: say so.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "bytally-sum: 写入标准输出失败: %s\n", ToUtf8(SystemErrorMessage(errno)).c_str());
    exitCode = 1;
  }
  return exitCode;
}

}  // namespace bytally
