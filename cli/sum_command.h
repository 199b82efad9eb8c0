#pragma once

#include <string>
#include <vector>

#include "cli/sum_request.h"

namespace bytally {

// Checks every file in order, printing one line each, and appends a record
// per successful check when a report is named; with Check, checks the lists
// instead. Returns the exit code: 0 when all went well, 1 when any check or
// append failed.
int RunSumRequest(const SumRequest& request);

// Makes sure nothing printed was lost (a full disk, a closed pipe); false,
// having said so on standard error, when something was.
bool OutputKept();

}  // namespace bytally
