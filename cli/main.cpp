#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/sum_command.h"

#include "check/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

constexpr int kUsageExit = 2;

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
    std::fprintf(stderr, "bytally-sum: %s\n%s", parsed.Failure().Message.c_str(), bytally::kUsage);
    return kUsageExit;
  }
  const bytally::SumRequest& request = parsed.Value();
  if (request.Help) {
    std::fputs(bytally::kUsage, stdout);
    std::fputs(
        "Prints the byte sum of each FILE (standard input for - or none) in upper-case hex.\n"
        "  --report REPORT  append a dated record of each successful check to REPORT\n"
        "  -c, --check REPORT\n"
        "                   check again each file recorded in REPORT (its newest record)\n"
        "  --help           show this help\n"
        "  --version        show the version\n",
        stdout);
    return 0;
  }
  if (request.Version) {
    std::puts("bytally-sum " BYTALLY_VERSION);
    return 0;
  }
  return bytally::RunSumRequest(request);
}
