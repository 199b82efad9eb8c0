#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bytally::testing {

struct ProcessResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  std::string Out;
  std::string Err;
};

// A started child with pipes to its standard input, output and error.
struct Spawned {
  pid_t Pid = -1;
  int In = -1;
  int Out = -1;
  int Err = -1;
};

// Starts program with args; beforeExec runs in the child (to set a limit or
// change folder). Its output goes to pipes, or to /dev/null when discard is set.
Spawned Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::function<void()>& beforeExec = {}, bool discard = false);

// Runs program with args, feeding input to its standard input, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {}, const std::function<void()>& beforeExec = {});

}  // namespace bytally::testing
