#pragma once

#include "cli/sum_command.h"

namespace bytally {

// bytally-sum -c LIST...: checks again each file a list names, printing
// "NAME: OK" or "NAME: FAILED" for each in the list's order. A list is read
// as bytally-sum's own output (sum lines) when its first line that is
// neither blank nor a "#" comment is a sum line, else as a report (the
// newest record of each path). Returns the exit code: 0 when every file of
// every list is as listed and the lists held nothing else, 1 otherwise.
int RunListChecks(const SumRequest& request);

}  // namespace bytally
