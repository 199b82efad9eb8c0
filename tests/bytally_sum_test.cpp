#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/run_process.h"
#include "tests/temp_dir.h"

namespace bytally {
namespace {

using testing::ProcessResult;
using testing::ReadAll;
using testing::RunProcess;
using testing::TempDir;

ProcessResult BytallySum(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunProcess(BYTALLY_SUM_PATH, args, input);
}

class BytallySumTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes).string(); }
  TempDir dir;
};

TEST_F(BytallySumTest, PrintsOneLinePerFileInOrder) {
  auto a = File("a.bin", "\x01\x02\x03");
  auto b = File("b.hex", "abc");
  auto empty = File("empty", "");
  auto full = File("full.bin", std::string(8421504, '\xFF'));
  ProcessResult run = BytallySum({a, b, empty, full});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "6  " + a + "\n126  " + b + "\n0  " + empty + "\n7FFFFF80  " + full + "\n");
  EXPECT_EQ(run.Err, "");
}

TEST_F(BytallySumTest, AFailedFileIsReportedAndTheOthersAreStillChecked) {
  auto good = File("good.bin", "\xFF");
  auto over = File("over.bin", std::string(8421505, '\xFF'));
  auto missing = (dir / "missing.bin").string();
  ProcessResult run = BytallySum({missing, good, over, dir.Path().string()});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "FF  " + good + "\n");
  EXPECT_EQ(run.Err, "bytally-sum: " + missing + ": 文件不存在\n" +
                         "bytally-sum: " + over + ": 校验和溢出：文件字节之和超过 7FFFFFFF\n" +
                         "bytally-sum: " + dir.Path().string() + ": 不是普通文件\n");
}

TEST_F(BytallySumTest, ReportGetsOneRecordPerSuccessfulCheckWithTheAbsolutePath) {
  File("a.bin", "abc");
  auto report = (dir / "report.txt").string();
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Path());
  ProcessResult first = BytallySum({"--report", report, "a.bin", "missing.bin"});
  ProcessResult second = BytallySum({"--report=" + report, "a.bin"});
  std::filesystem::current_path(cwd);

  EXPECT_EQ(first.ExitCode, 1);
  EXPECT_EQ(second.ExitCode, 0);
  std::string record = "\r\n" + (dir / "a.bin").string() + "\r\nCHECK SUM= 126\r\n" + std::string(50, '-') + "\r\n";
  std::regex twoRecords("(\\d\\d-\\d\\d-\\d{4}    \\d\\d:\\d\\d:\\d\\d" + std::regex_replace(record, std::regex("[.\\-/]"), "\\$&") +
                        "){2}");
  EXPECT_TRUE(std::regex_match(ReadAll(report), twoRecords)) << ReadAll(report);
}

TEST_F(BytallySumTest, AFailedAppendIsAnErrorAndCreatesNothing) {
  auto a = File("a.bin", "abc");
  auto report = (dir / "no" / "report.txt").string();
  ProcessResult run = BytallySum({"--report", report, a});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "126  " + a + "\n");
  EXPECT_EQ(run.Err, "bytally-sum: " + report + ": 文件夹不存在\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(BytallySumTest, StandardInputIsSummedForADashOrNoFile) {
  std::string big(20'000'000, '\x01');  // more than any buffer the tool holds
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{}, "abc", "126  -\n"},
      {{"-"}, big, "1312D00  -\n"},
      {{"-"}, "", "0  -\n"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum(c.args, c.input);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, c.out);
  }
  auto report = (dir / "report.txt").string();
  ASSERT_EQ(BytallySum({"--report", report, "-"}, "abc").ExitCode, 0);
  EXPECT_NE(ReadAll(report).find("\r\n-\r\nCHECK SUM= 126\r\n"), std::string::npos);
}

TEST_F(BytallySumTest, OptionsAndUsageErrors) {
  auto dash = File("-x.bin", "\x01");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string outStart;
    std::string errStart;
  } cases[] = {
      {{"--bogus"}, 2, "", "bytally-sum: unknown option --bogus\nusage: bytally-sum"},
      {{"--report"}, 2, "", "bytally-sum: --report needs a file name\nusage: bytally-sum"},
      {{"--help"}, 0, "usage: bytally-sum", ""},
      {{"--version"}, 0, "bytally-sum 2.2\n", ""},
      {{"--", dash}, 0, "1  " + dash + "\n", ""},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum(c.args);
    EXPECT_EQ(run.ExitCode, c.exitCode) << c.args[0];
    EXPECT_EQ(run.Out.rfind(c.outStart, 0), 0u) << run.Out;
    EXPECT_EQ(run.Err.rfind(c.errStart, 0), 0u) << run.Err;
    if (c.errStart.empty()) {
      EXPECT_EQ(run.Err, "");
    }
  }
}

}  // namespace
}  // namespace bytally
