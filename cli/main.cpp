#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/output_line.h"
#include "cli/sum_command.h"

#include "check/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

constexpr int kUsageExit = 2;

std::string Text(const std::u16string& text) { return bytally::OutputText(text); }

// The arguments as text, converted once, here. Windows hands a program its
// command line in UTF-16 (the ANSI argv would lose every character outside
// the code page); a POSIX name's bytes are kept byte for byte.
std::vector<std::u16string> Arguments(int argc, char* argv[]) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> args;
  for (int i = 1; i < count; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(wide[i]));
  LocalFree(wide);
  SetConsoleOutputCP(CP_UTF8);
  return args;
#else
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bytally::FromPosixName(argv[i]));
  return args;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  // System messages (the reasons of failures) in the user's language.
  std::setlocale(LC_ALL, "");
#ifdef SIGPIPE
  // A closed pipe is a failed write, not a death: the records made so far
  // are still synced before the run ends.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::u16string> args = Arguments(argc, argv);
  auto parsed = bytally::ParseSumRequest(args);
  if (!parsed.Ok()) {
    std::fprintf(stderr, "bytally-sum: %s\n%s%s\n", Text(parsed.Failure().Message).c_str(),
                 Text(bytally::Say(bytally::messages::kUsage)).c_str(),
                 Text(bytally::Say(bytally::messages::kTryHelp)).c_str());
    return kUsageExit;
  }
  const bytally::SumRequest& request = parsed.Value();
  if (request.Help) {
    std::fputs(Text(bytally::Say(bytally::messages::kUsage)).c_str(), stdout);
    std::fputs(Text(bytally::Say(bytally::messages::kHelp)).c_str(), stdout);
    return 0;
  }
  if (request.Version) {
    std::puts("bytally-sum " BYTALLY_VERSION);
    return 0;
  }
#ifdef _WIN32
  // Started with no file from Explorer or a console, it would wait in silence.
  if (args.empty() && GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_CHAR) {
    std::fprintf(stderr, "bytally-sum: %s\n", Text(bytally::Say(bytally::messages::kReadsStandardInput)).c_str());
  }
#endif
  return bytally::RunSumRequest(request);
}
