#include "cli/sum_command.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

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
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(given), ignored);
  return absolute.empty() ? given : absolute.u16string();
}

SumOutcome SumOne(const std::string& file, std::int32_t& sum) {
  if (file == kStandardInput) {
    OsFile input = OsFile::StandardInput();
    return ByteSumOfStream(input, sum);
  }
  return ByteSum(FromUtf8(file), sum);
}

// The text the window would show, or nothing when the check failed (after
// saying why on standard error).
bool CheckOne(const std::string& file, std::u16string& shown) {
  std::int32_t sum = 0;
  SumOutcome outcome = SumOne(file, sum);
  switch (outcome.Status) {
    case SumStatus::Done:
      shown = FormatSumText(sum);
      return true;
    case SumStatus::SumOverflow:
      PrintError(file, texts::kOverflowPrompt);
      return false;
    case SumStatus::FileFailed:
      PrintError(file, FailureReason(outcome.Failure));
      return false;
  }
  return false;
}

}  // namespace

const char* const kUsage = "usage: bytally-sum [--report REPORT] [--] [FILE...]\n";

bool ParseSumRequest(const std::vector<std::string>& args, SumRequest& request, UsageError& error) {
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
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error.Message = "--report needs a file name";
        return false;
      }
      request.Report = args[++i];
    } else if (arg.rfind(std::string(kReportOption) + "=", 0) == 0) {
      request.Report = arg.substr(kReportOption.size() + 1);
      if (request.Report.empty()) {
        error.Message = "--report needs a file name";
        return false;
      }
    } else {
      error.Message = "unknown option " + arg;
      return false;
    }
  }
  if (request.Files.empty()) request.Files.emplace_back(kStandardInput);
  return true;
}

int RunSumRequest(const SumRequest& request) {
  int exitCode = 0;
  for (const std::string& file : request.Files) {
    std::u16string shown;
    if (!CheckOne(file, shown)) {
      exitCode = 1;
      continue;
    }
    std::printf("%s  %s\n", ToUtf8(shown).c_str(), file.c_str());
    if (request.Report.empty()) continue;
    if (auto failure = AppendCheckRecord(FromUtf8(request.Report), CheckedPath(file), shown)) {
      PrintError(request.Report, FailureReason(*failure));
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
