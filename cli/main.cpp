#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/sum_command.h"

namespace {

constexpr int kUsageExit = 2;

}  // namespace

int main(int argc, char* argv[]) {
  // System messages (the reasons of failures) in the user's language.
  std::setlocale(LC_ALL, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  bytally::SumRequest request;
  bytally::UsageError error;
  if (!bytally::ParseSumRequest(args, request, error)) {
    std::fprintf(stderr, "bytally-sum: %s\n%s", error.Message.c_str(), bytally::kUsage);
    return kUsageExit;
  }
  if (request.Help) {
    std::fputs(bytally::kUsage, stdout);
    std::fputs("Prints the byte sum of each FILE (standard input for - or none) in upper-case hex.\n"
               "  --report REPORT  append a dated record of each successful check to REPORT\n"
               "  --help           show this help\n"
               "  --version        show the version\n",
               stdout);
    return 0;
  }
  if (request.Version) {
    std::puts("bytally-sum 2.2");
    return 0;
  }
  return bytally::RunSumRequest(request);
}
