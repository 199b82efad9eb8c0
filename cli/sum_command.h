#pragma once

#include <string>
#include <vector>

#include "check/result.h"

namespace bytally {

// What bytally-sum was asked to do, read from its arguments, which come in
// as text once, where the program starts.
struct SumRequest {
  std::vector<std::u16string> Files;  // as given; "-" is standard input
  std::u16string Report;              // empty: no report
  std::u16string CheckReport;         // empty: sum the files; else check this report again
  bool Help = false;
  bool Version = false;
};

struct UsageError {
  std::string Message;
};

// Reads the arguments after the program's name: the request, or the usage error.
[[nodiscard]] Result<SumRequest, UsageError> ParseSumRequest(const std::vector<std::u16string>& args);

// Checks every file in order, printing one line each, and appends a record
// per successful check when a report is named. Returns the exit code:
// 0 when all went well, 1 when any check or append failed.
int RunSumRequest(const SumRequest& request);

// Makes sure nothing printed was lost (a full disk, a closed pipe); false,
// having said so on standard error, when something was.
bool OutputKept();

extern const char* const kUsage;

}  // namespace bytally
