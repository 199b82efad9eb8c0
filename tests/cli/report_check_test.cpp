// bytally-sum --check, run as a process on real files and real reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/report_records.h"
#include "tests/support/bytally_sum_run.h"

namespace bytally {
namespace {

using testing::BytallySum;
using testing::ProcessResult;
using testing::ReadAll;

std::string Record(const std::string& path, const std::string& shown) {
  return "12-22-2026    08:00:00\r\n" + path + "\r\nCHECK SUM= " + shown + "\r\n" + std::string(50, '-') + "\r\n";
}

class ReportCheckTest : public testing::FolderTest {
 protected:
  void Save(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"--report", report};
    args.insert(args.end(), files.begin(), files.end());
    ProcessResult run = BytallySum(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
  }
  std::string report = (dir / "report.txt").string();
};

TEST_F(ReportCheckTest, EveryIntactFileIsOk) {
  auto a = File("a.bin", "abc");
  auto b = File("b.hex", std::string(1000, '\x01'));
  Save({a, b});
  ProcessResult run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, a + ": OK\n" + b + ": OK\n");
  EXPECT_EQ(run.Err, "");
  // A report whose line ends an editor changed to LF alone reads the same.
  std::string text = ReadAll(report);
  std::erase(text, '\r');
  auto lf = File("lf.txt", text);
  EXPECT_EQ(BytallySum({"-c", lf}).Out, run.Out);
}

// The newest record of a path counts, in the place it stands.
TEST_F(ReportCheckTest, ChangedMissingAndReRecordedFilesAreJudgedByTheirNewestRecord) {
  auto same = File("same.bin", "abc");
  auto changed = File("changed.bin", "abc");
  auto gone = File("gone.bin", "abc");
  auto again = File("again.bin", "abc");
  Save({again, same, changed, gone});
  File("again.bin", "abd");
  Save({again});
  File("changed.bin", "abcd");
  std::filesystem::remove(gone);
  ProcessResult run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, same + ": OK\n" + changed + ": FAILED\n" + gone + ": FAILED 无法打开或读取\n" + again + ": OK\n");
  EXPECT_EQ(run.Err, "bytally-sum: " + changed + ": 校验和不符（记录 126，现在 18A）\n" + "bytally-sum: " + gone +
                         ": 文件不存在\n" + "bytally-sum: " + report + ": 已校验 4 个文件，2 个失败\n");
}

// The window records what its label showed, failure words too: such a record
// holds no sum, so the file is not checked against it, never said OK (even
// where the file still overflows), and not counted as checked.
TEST_F(ReportCheckTest, ARecordOfAFailureIsSaidToHoldNoSumAndIsNotChecked) {
  auto over = File("over.bin", std::string(8421505, '\xFF'));
  auto small = File("small.bin", "\xFF");
  auto unread = File("unread.bin", "abc");
  auto same = File("same.bin", "abc");
  Save({same});
  File("report.txt", ReadAll(report) + Record(over, "溢出") + Record(small, "溢出") + Record(unread, "读取失败"));
  ProcessResult run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, same + ": OK\n");
  EXPECT_EQ(run.Err, "bytally-sum: " + over + ": 记录的是“溢出”而不是校验和，无法再次校验，已跳过\n" +
                         "bytally-sum: " + small + ": 记录的是“溢出”而不是校验和，无法再次校验，已跳过\n" +
                         "bytally-sum: " + unread + ": 记录的是“读取失败”而不是校验和，无法再次校验，已跳过\n");
  // A report of failures alone checked nothing.
  File("report.txt", Record(over, "溢出"));
  run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find(report + ": 没有可再次校验的文件"), std::string::npos) << run.Err;
}

TEST_F(ReportCheckTest, DamagedStretchesAreNamedByLineAndTheRecordsAroundThemStillChecked) {
  auto a = File("a.bin", "abc");
  auto b = File("b.bin", "abd");
  File("report.txt", Record(a, "126") + "edited by hand\r\n\r\n" + Record(b, "127") + "CHECK SUM= 12");
  ProcessResult run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, a + ": OK\n" + b + ": OK\n");
  EXPECT_EQ(run.Err, "bytally-sum: " + report + ":5: 不是完整的检查记录\n" + "bytally-sum: " + report +
                         ":11: 不是完整的检查记录\n" + "bytally-sum: " + report +
                         ": 已校验 2 个文件，0 个失败，报告中 2 处不是完整的检查记录\n");
}

TEST_F(ReportCheckTest, AReportThatCannotBeReadOrHoldsNoRecordIsSaid) {
  const struct {
    std::string report;
    std::string err;
  } cases[] = {
      {(dir / "missing.txt").string(), "文件不存在"},
      {dir.Path().string(), "是一个目录"},
      // Neither a report nor a sum list: said as sha256sum says it.
      {File("empty.txt", ""), "没有格式正确的校验和行"},
      {File("junk.txt", "not a report\r\n"), "没有格式正确的校验和行"},
      {File("cut.txt", "CHECK SUM= 12\r\n"), "没有检查记录"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum({"--check", c.report});
    EXPECT_EQ(run.ExitCode, 1) << c.report;
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.ends_with("bytally-sum: " + c.report + ": " + c.err + "\n")) << run.Err;
  }
  EXPECT_EQ(BytallySum({"--check", report, "--report", "r.txt"}).ExitCode, 2);
}

// A writer appending now holds the report for a moment: --check waits for it.
TEST_F(ReportCheckTest, AReportBeingAppendedToIsReadOnceTheWriterIsDone) {
  auto a = File("a.bin", "abc");
  Save({a});
  int fd = ::open(report.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::thread writer([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::flock(fd, LOCK_UN);
  });
  ProcessResult run = BytallySum({"--check", report});
  writer.join();
  ::close(fd);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, a + ": OK\n");
}

// Standard input and streams were read once, when they were recorded: their
// records are passed over, and said so. A report of nothing else checks
// nothing, and says that instead of a count of none.
TEST_F(ReportCheckTest, RecordsOfStandardInputAndStreamsArePassedOver) {
  auto a = File("a.bin", "abc");
  ProcessResult saved = BytallySum({"--report", report, "-", a, "/dev/null"}, "xyz");
  ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
  ProcessResult run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, a + ": OK\n");
  EXPECT_EQ(run.Err,
            "bytally-sum: -: 标准输入的记录无法再次校验，已跳过\n"
            "bytally-sum: /dev/null: 是数据流，无法再次校验，已跳过\n");

  auto onlyInput = (dir / "input.txt").string();
  ASSERT_EQ(BytallySum({"--report", onlyInput, "-"}, "xyz").ExitCode, 0);
  run = BytallySum({"--check", onlyInput});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err,
            "bytally-sum: -: 标准输入的记录无法再次校验，已跳过\n"
            "bytally-sum: " +
                onlyInput + ": 没有可再次校验的文件\n");
}

// A GBK name unpacked on Linux, a backslash and a line break: each is found,
// summed, printed and recorded under its own bytes, and found again.
TEST_F(ReportCheckTest, NamesThatAreNotUtf8OrHoldBackslashesAreKeptByteForByte) {
  auto gbk = File("\xB2\xE2\xCA\xD4.bin", "abc");
  auto slash = File("a\\b.bin", "abc");
  ProcessResult sum = BytallySum({"--report", report, gbk, slash});
  ASSERT_EQ(sum.ExitCode, 0) << sum.Err;
  std::string escaped = slash;
  escaped.insert(escaped.find('\\'), 1, '\\');
  EXPECT_EQ(sum.Out, "126  " + gbk + "\n\\126  " + escaped + "\n");
  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(report));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Path, gbk);
  ProcessResult run = BytallySum({"--check", report});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, gbk + ": OK\n\\" + escaped + ": OK\n");
}

}  // namespace
}  // namespace bytally
