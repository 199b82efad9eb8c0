#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/output_line.h"
#include "cli/run_request.h"
#include "cli/windows_arguments.h"

#include "check/text/text_encoding.h"

#ifdef _WIN32
#include <windows.h>

#include "check/os/wide_arguments.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

constexpr int kUsageExit = 2;

#ifdef _WIN32
// A Windows program expands the wildcards of its arguments itself, as the
// C runtime of other Windows programs does: "*.bin" becomes the names that
// match, in the folder of the pattern ("\\?\" names too). A pattern that
// matches nothing is kept in unmatched.
std::vector<std::u16string> Expanded(const std::vector<std::u16string>& args, std::vector<std::u16string>& unmatched) {
  std::vector<std::u16string> expanded;
  bool afterDashes = false;
  for (const std::u16string& arg : args) {
    if (!bytally::IsWildcardPath(arg, afterDashes)) {
      afterDashes = afterDashes || arg == u"--";
      expanded.push_back(arg);
      continue;
    }
    std::size_t slash = arg.find_last_of(u"\\/:");
    std::u16string folder = slash == std::u16string::npos ? std::u16string() : arg.substr(0, slash + 1);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(arg.c_str()), &found);
    std::vector<std::u16string> names;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
        if (name != u"." && name != u"..") names.push_back(folder + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    if (names.empty()) unmatched.push_back(arg);
    expanded.insert(expanded.end(), names.begin(), names.end());
  }
  return expanded;
}
#endif

// The arguments as text, converted once, here. Windows hands a program its
// command line in UTF-16 (the ANSI argv would lose every character outside
// the code page); a POSIX name's bytes are kept byte for byte.
std::vector<std::u16string> Arguments(int argc, char* argv[]) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  return bytally::WideArguments();
#else
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bytally::FromPosixName(argv[i]));
  return args;
#endif
}

#ifndef _WIN32
// A standard output or error the run was started without (">&-") stays one
// no write goes through: left free, its number would go to the first file
// opened, and a report would get the sums.
void KeepClosedStreamsClosed() {
  for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (held < 0 || held == stream) continue;
    (void)::dup2(held, stream);
    (void)::close(held);
  }
}
#endif

void PrepareStreams() {
#ifdef SIGPIPE
  // A closed pipe is a failed write, not a death: the records made so far
  // are still synced before the run ends.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifndef _WIN32
  KeepClosedStreamsClosed();
#endif
}

int UsageFailure(const std::u16string& message) {
  bytally::PrintMessage(message);
  bytally::PrintText(bytally::Say(bytally::messages::kUsage) + bytally::Say(bytally::messages::kTryHelp) + u"\n",
                     bytally::Stream::Error);
  return kUsageExit;
}

}  // namespace

int main(int argc, char* argv[]) {
  // System messages (the reasons of failures) in the user's language.
  std::setlocale(LC_ALL, "");
  PrepareStreams();
  std::vector<std::u16string> args = Arguments(argc, argv);
  bool anyUnmatched = false;
#ifdef _WIN32
  std::vector<std::u16string> unmatched;
  const bool noArguments = args.empty();
  args = Expanded(args, unmatched);
  for (const std::u16string& pattern : unmatched) {
    bytally::PrintError(pattern, bytally::Say(bytally::messages::kNoMatch));
    anyUnmatched = true;
  }
  // Every pattern matched nothing: there is nothing to do, not standard input to read.
  if (anyUnmatched && args.empty()) return 1;
#endif
  auto parsed = bytally::ParseSumRequest(args);
  if (!parsed.Ok()) return UsageFailure(parsed.Failure().Message);
  const bytally::SumRequest& request = parsed.Value();
#ifdef _WIN32
  if (auto unknown = bytally::UnknownSlashOption(args); unknown && !request.Help) {
    return UsageFailure(bytally::Say(bytally::messages::kUnknownOption, {*unknown}));
  }
#endif
  if (request.Help) {
    bytally::PrintText(bytally::Say(bytally::messages::kUsage) + bytally::Say(bytally::messages::kHelp));
    // A help or version lost to a full disk is a failure, said on standard error.
    return bytally::OutputKept() ? 0 : 1;
  }
  if (request.Version) {
    bytally::PrintText(u"bytally-sum " BYTALLY_VERSION u"\n" + bytally::Say(bytally::messages::kVersionNotice));
    return bytally::OutputKept() ? 0 : 1;
  }
#ifdef _WIN32
  // Started with no file from Explorer or a console, it would wait in silence.
  if (noArguments && GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_CHAR) {
    bytally::PrintMessage(bytally::Say(bytally::messages::kReadsStandardInput));
  }
#endif
  int exitCode = bytally::RunSumRequest(request);
  bool lost = anyUnmatched || bytally::ErrorLost();
  return lost && exitCode == 0 ? 1 : exitCode;
}
