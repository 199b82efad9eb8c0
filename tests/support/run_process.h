#pragma once

#include <sys/types.h>

#include <chrono>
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

// How long a child may run before the test kills it and fails: well under
// the time CI gives the whole run, so a hang is a failure, never a stall.
inline constexpr std::chrono::seconds kProcessDeadline{90};

// Starts program with args; beforeExec runs in the child (to set a limit or
// change folder). Its output goes to pipes, or to /dev/null when discard is
// set. SIGPIPE is at its default in the child, as a shell leaves it.
Spawned Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::function<void()>& beforeExec = {}, bool discard = false);

// How a spawned child ended, with what it wrote to the pipes still open.
struct Finished {
  int ExitCode = -1;  // -1 when it did not exit normally
  int Signal = 0;     // the signal that ended it, if one did
  std::string Out;
  std::string Err;
};

// Drains the child's open pipes and waits for it; past the deadline the
// child is killed and the test fails.
Finished WaitFor(Spawned& child, std::chrono::seconds deadline = kProcessDeadline);

// Runs program with args, feeding input to its standard input, and waits for
// it, within the deadline.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {}, const std::function<void()>& beforeExec = {});

}  // namespace bytally::testing
