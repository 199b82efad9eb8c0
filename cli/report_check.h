#pragma once

#include <string>

namespace bytally {

// bytally-sum --check REPORT: checks again each file whose newest record
// stands in the report, printing "PATH: OK" or "PATH: FAILED" for each in the
// order of those records. Returns the exit code: 0 when every file is as
// recorded and the report held only whole records, 1 otherwise.
int RunReportCheck(const std::u16string& report);

}  // namespace bytally
