#include "cli/sum_command.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

#include "check/record_batch.h"
#include "check/report_lock.h"
#include "check/os_file.h"
#include "check/system_error_message.h"
#include "check/text_encoding.h"
#include "cli/checked_path.h"
#include "cli/interruption.h"
#include "cli/messages.h"
#include "cli/output_line.h"
#include "cli/parallel_checks.h"
#include "cli/list_check.h"

namespace bytally {
namespace {

// Long options with no letter of their own get these codes from getopt_long.
enum : int {
  kReportCode = 1000,
  kIgnoreMissingCode,
  kQuietCode,
  kStatusCode,
  kStrictCode,
  kVersionCode,
};

// "c::": -cSUMS names a list; "-c SUMS" leaves SUMS among the operands,
// which are the lists of a check. ":" first: a missing value is told apart.
constexpr char kShortOptions[] = ":c::hwz";
const option kLongOptions[] = {
    {"report", required_argument, nullptr, kReportCode},
    {"check", optional_argument, nullptr, 'c'},
    {"zero", no_argument, nullptr, 'z'},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissingCode},
    {"quiet", no_argument, nullptr, kQuietCode},
    {"status", no_argument, nullptr, kStatusCode},
    {"strict", no_argument, nullptr, kStrictCode},
    {"warn", no_argument, nullptr, 'w'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionCode},
    {nullptr, 0, nullptr, 0},
};

// The options that only say how a check reports, with the flag each sets.
struct CheckOnlyOption {
  int Code;
  bool SumRequest::*Flag;
  std::u16string_view Name;
};
constexpr CheckOnlyOption kCheckOnlyOptions[] = {
    {kIgnoreMissingCode, &SumRequest::IgnoreMissing, u"--ignore-missing"},
    {kQuietCode, &SumRequest::Quiet, u"--quiet"},
    {kStatusCode, &SumRequest::Status, u"--status"},
    {kStrictCode, &SumRequest::Strict, u"--strict"},
    {'w', &SumRequest::Warn, u"--warn"},
};

// An argument as getopt reads it and back: a POSIX name's own bytes, UTF-8 on Windows.
std::string ArgumentBytes(const std::u16string& arg) {
#ifdef _WIN32
  return ToUtf8(arg);
#else
  return ToPosixName(arg);
#endif
}

std::u16string ArgumentText(const char* bytes) {
#ifdef _WIN32
  return FromUtf8(bytes);
#else
  return FromPosixName(bytes);
#endif
}

// How the user wrote the option getopt stopped at: "-x", or the long one as given up to any "=".
std::u16string OptionAsWritten(const std::vector<char*>& argv, int at, int letter) {
  if (letter != 0 && letter < kReportCode) return std::u16string{u'-', static_cast<char16_t>(letter)};
  std::string given = at > 0 && at < static_cast<int>(argv.size()) ? argv[static_cast<std::size_t>(at)] : "";
  return ArgumentText(given.substr(0, given.find('=')).c_str());
}

}  // namespace

Result<SumRequest, UsageError> ParseSumRequest(const std::vector<std::u16string>& args) {
  SumRequest request;
#ifdef _WIN32
  // The way Windows programs are asked for their help.
  for (const std::u16string& arg : args) {
    if (arg == u"/?") request.Help = true;
  }
  if (request.Help) return request;
#endif
  std::vector<std::string> bytes{"bytally-sum"};
  for (const std::u16string& arg : args) bytes.push_back(ArgumentBytes(arg));
  std::vector<char*> argv;
  for (std::string& arg : bytes) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  // getopt keeps its place in globals: 0 starts it afresh, and it says nothing itself.
  optind = 0;
  opterr = 0;
  bool reportGiven = false;
  std::u16string_view firstCheckOnly;  // the first option given that needs --check
  while (true) {
    int index = -1;
    int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &index);
    if (option == -1) break;
    auto checkOnly = std::find_if(std::begin(kCheckOnlyOptions), std::end(kCheckOnlyOptions),
                                  [option](const CheckOnlyOption& known) { return known.Code == option; });
    if (checkOnly != std::end(kCheckOnlyOptions)) {
      request.*(checkOnly->Flag) = true;
      if (firstCheckOnly.empty()) firstCheckOnly = checkOnly->Name;
      continue;
    }
    switch (option) {
      case kReportCode: {
        if (reportGiven) return UsageError{Say(messages::kGivenTwice, {u"--report"})};
        reportGiven = true;
        std::u16string value = ArgumentText(optarg);
        if (value.empty()) return UsageError{Say(messages::kNeedsValue, {u"--report"})};
        // "-" is standard input or output to every user of such tools, never a file's name.
        if (value == kStandardInput) return UsageError{Say(messages::kReportIsDash)};
        request.Report = value;
        break;
      }
      case 'c':
        request.Check = true;
        if (optarg != nullptr) request.Files.push_back(ArgumentText(optarg));
        break;
      case 'z': request.Zero = true; break;
      case 'h': request.Help = true; break;
      case kVersionCode: request.Version = true; break;
      case ':': {
        // mingw-w64's getopt_long says ':' also for a value given to an
        // option that takes none ("--quiet=yes"); a missing value has no '='.
        std::string_view given = optind > 0 ? argv[static_cast<std::size_t>(optind - 1)] : "";
        bool valueGiven = given.starts_with("--") && given.find('=') != std::string_view::npos;
        return UsageError{Say(valueGiven ? messages::kTakesNoValue : messages::kNeedsValue,
                              {OptionAsWritten(argv, optind - 1, optopt)})};
      }
      default: {
        // A known long option given a value it does not take comes with its code in optopt.
        std::u16string written = OptionAsWritten(argv, optind - 1, optopt);
        bool known = optopt != 0 && written.starts_with(u"--");
        return UsageError{Say(known ? messages::kTakesNoValue : messages::kUnknownOption, {written})};
      }
    }
  }
  for (int i = optind; i < argc; ++i) request.Files.push_back(ArgumentText(argv[static_cast<std::size_t>(i)]));
  if (request.Help || request.Version) return request;
  if (request.Check && reportGiven) return UsageError{Say(messages::kCheckWithReport)};
  if (!request.Check && !firstCheckOnly.empty()) return UsageError{Say(messages::kOnlyWhenChecking, {firstCheckOnly})};
  if (request.Files.empty()) request.Files.emplace_back(kStandardInput);
  return request;
}

bool OutputKept() {
  // A reader that went away wanted no more: the run ends quietly.
  if (OutputPipeClosed()) return false;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (errno == EPIPE) return false;
  PrintMessage(Say(messages::kOutputFailed, {SystemErrorMessage(errno, UserLanguage())}));
  return false;
}

namespace {

// A record refused for the checked file's name is that file's failure; any
// other is the report's.
bool IsAboutTheName(const FileFailure& failure) {
  return failure.Kind == FailureKind::NameHasLineBreak || failure.Kind == FailureKind::NotEncodable ||
         failure.Kind == FailureKind::PathTooLong;
}

// Appends the record of one sum; false, having said why, when it did not go in.
bool SaveRecord(RecordBatch& batch, const std::u16string& report, const std::u16string& file,
                const std::u16string& shown, Language language) {
  Done saved = batch.Append(CheckedPath(file), shown);
  if (saved.Ok()) return true;
  const FileFailure& failure = saved.Failure();
  if (IsAboutTheName(failure)) {
    PrintError(file, FailureReason(failure, FailedFile::Checked, language));
  } else {
    PrintError(IsLockFailure(failure) ? ReportLockPath(report) : report,
               FailureReason(failure, FailedFile::Report, language));
  }
  return false;
}

// Syncs the run's records and lets the lock file go; false, having said so, when either failed.
bool FinishReport(RecordBatch& batch, const std::u16string& report, Language language) {
  RecordBatch::Ending ending = batch.Finish();
  // The records are in the report by now: the failure to tell is that the
  // disk did not confirm them, or the user would save them twice.
  if (!ending.Synced.Ok()) {
    PrintError(report,
               Say(messages::kWrittenNotSynced) + FailureReason(ending.Synced.Failure(), FailedFile::Report, language));
  }
  if (!ending.Released.Ok()) {
    PrintError(ReportLockPath(report), FailureReason(ending.Released.Failure(), FailedFile::Report, language));
  }
  return ending.Synced.Ok() && ending.Released.Ok();
}

}  // namespace

int RunSumRequest(const SumRequest& request) {
  if (request.Check) return RunListChecks(request);
  const LineEnd end = request.Zero ? LineEnd::Nul : LineEnd::Newline;
  const Language language = UserLanguage();
  int exitCode = 0;
  RecordBatch batch(request.Report);
  // Before the checks start their threads, which must leave the signals to it.
  Interruption interruption([&batch] { batch.Abandon(); }, !request.Report.empty());
  ParallelChecks checks(request.Files, OsFile::Streams::Read);
  for (std::size_t i = 0; i < request.Files.size(); ++i) {
    const std::u16string& file = request.Files[i];
    CheckResult result = checks.Take(i);
    if (result.What != CheckResult::Kind::Sum) {
      PrintError(file, result.Reason);
      exitCode = 1;
      continue;
    }
    if (!OutputHolds(file)) {
      PrintError(file, FailureReason(FileFailure{FailureKind::NotEncodable, 0}, FailedFile::Checked, language));
      exitCode = 1;
      continue;
    }
    // The record goes in before its line is printed, so a printed line is a
    // recorded one, whenever the run is interrupted.
    if (!request.Report.empty()) {
      std::unique_lock writing = interruption.Hold();
      if (!SaveRecord(batch, request.Report, file, result.Shown, language)) exitCode = 1;
    }
    // The reader of a pipe has gone: no more checks, but the records made so far are synced below.
    if (!PrintLine(SumLine(result.Shown, file, end))) {
      exitCode = 1;
      break;
    }
  }
  if (!request.Report.empty()) {
    std::unique_lock writing = interruption.Hold();
    if (!FinishReport(batch, request.Report, language)) exitCode = 1;
  }
  // A full disk or a closed pipe on standard output loses sums: say so.
  if (!OutputKept()) exitCode = 1;
  return exitCode;
}

}  // namespace bytally
