#pragma once

#include <string>
#include <vector>

namespace bytally::testing {

struct ProcessResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  std::string Out;
  std::string Err;
};

// Runs program with args, feeding input to its standard input, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {});

}  // namespace bytally::testing
