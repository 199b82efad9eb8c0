#pragma once

// What the suites of bytally_sum_tests share: bytally-sum run as a process,
// in a fresh folder of files made for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace bytally::testing {

// The bytally-sum of this build, with args, fed input on standard input.
inline ProcessResult BytallySum(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunProcess(BYTALLY_SUM_PATH, args, input);
}

// A test with a temporary folder, and files written into it by name.
class FolderTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes).string(); }
  TempDir dir;
};

}  // namespace bytally::testing
