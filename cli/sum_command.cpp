#include "cli/sum_command.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "check/check_record.h"
#include "check/os_file.h"
#include "check/text_encoding.h"
#include "cli/checked_path.h"
#include "cli/output_line.h"
#include "cli/parallel_checks.h"
#include "cli/report_check.h"

namespace bytally {
namespace {

constexpr std::u16string_view kReportOption = u"--report";
constexpr std::u16string_view kCheckOption = u"--check";
constexpr char16_t kWrittenNotSynced[] = u"记录已写入，但未能确认已保存到磁盘：";

// The value of an option given as "--name VALUE" or "--name=VALUE"; false
// when arg is not that option.
bool TakeValue(const std::vector<std::u16string>& args, std::size_t& i, std::u16string_view option,
               std::u16string& value) {
  const std::u16string& arg = args[i];
  if (arg == option) {
    value = i + 1 < args.size() ? args[++i] : std::u16string();
    return true;
  }
  if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == u'=') {
    value = arg.substr(option.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

const char* const kUsage =
    "usage: bytally-sum [--report REPORT] [--] [FILE...]\n"
    "       bytally-sum --check REPORT\n";

Result<SumRequest, UsageError> ParseSumRequest(const std::vector<std::u16string>& args) {
  SumRequest request;
  bool options = true;
  bool checking = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    std::u16string value;
    if (!options || arg == kStandardInput || arg.empty() || arg[0] != u'-') {
      request.Files.push_back(arg);
    } else if (arg == u"--") {
      options = false;
    } else if (arg == u"--help" || arg == u"-h") {
      request.Help = true;
    } else if (arg == u"--version") {
      request.Version = true;
    } else if (TakeValue(args, i, kReportOption, value)) {
      if (value.empty()) return UsageError{"--report needs a file name"};
      // "-" is standard input or output to every user of such tools, never a file's name.
      if (value == kStandardInput)
        return UsageError{"--report needs a file name, not - (name ./- for a file called -)"};
      request.Report = value;
    } else if (TakeValue(args, i, kCheckOption, value) || TakeValue(args, i, u"-c", value)) {
      if (value.empty()) return UsageError{"--check needs a report file name"};
      request.CheckReport = value;
      checking = true;
    } else {
      return UsageError{"unknown option " + OutputText(arg)};
    }
  }
  if (checking && !request.Report.empty()) return UsageError{"--check cannot be given with --report"};
  if (checking && !request.Files.empty()) return UsageError{"--check takes the report alone, no files"};
  if (!checking && request.Files.empty()) request.Files.emplace_back(kStandardInput);
  return request;
}

bool OutputKept() {
  // A reader that went away wanted no more: the run ends quietly.
  if (OutputPipeClosed()) return false;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (errno == EPIPE) return false;
  std::fprintf(stderr, "bytally-sum: 写入标准输出失败: %s\n", OutputText(SystemErrorMessage(errno)).c_str());
  return false;
}

int RunSumRequest(const SumRequest& request) {
  if (!request.CheckReport.empty()) return RunReportCheck(request.CheckReport);
  int exitCode = 0;
  bool recorded = false;
  ParallelChecks checks(request.Files);
  for (std::size_t i = 0; i < request.Files.size(); ++i) {
    const std::u16string& file = request.Files[i];
    CheckResult result = checks.Take(i);
    if (result.What != CheckResult::Kind::Sum) {
      PrintError(file, result.Reason);
      exitCode = 1;
      continue;
    }
    // The reader of a pipe has gone: no more checks, but the records made so far are synced below.
    if (!PrintLine(SumLine(result.Shown, file))) {
      exitCode = 1;
      break;
    }
    if (request.Report.empty()) continue;
    // Each record is one whole write under the report's lock; the disk is
    // asked to keep them once, at the end of the run.
    Done saved = AppendCheckRecord(request.Report, CheckedPath(file), result.Shown, RecordSync::AtEnd);
    if (!saved.Ok()) {
      PrintError(request.Report, FailureReason(saved.Failure(), FailedFile::Report));
      exitCode = 1;
    } else {
      recorded = true;
    }
  }
  if (recorded) {
    // The records are in the report by now: the failure to tell is that the
    // disk did not confirm them, or the user would save them twice.
    if (Done synced = SyncReport(request.Report); !synced.Ok()) {
      PrintError(request.Report, kWrittenNotSynced + FailureReason(synced.Failure(), FailedFile::Report));
      exitCode = 1;
    }
  }
  // A full disk or a closed pipe on standard output loses sums: say so.
  if (!OutputKept()) exitCode = 1;
  return exitCode;
}

}  // namespace bytally
