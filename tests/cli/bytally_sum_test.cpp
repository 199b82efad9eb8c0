#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/image_records.h"
#include "tests/support/report_records.h"
#include "tests/support/bytally_sum_run.h"

namespace bytally {
namespace {

using testing::BytallySum;
using testing::BytallySumIn;
using testing::ProcessResult;
using testing::ReadAll;
using testing::RunProcess;
using testing::TempDir;

using BytallySumTest = testing::FolderTest;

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
  EXPECT_EQ(run.Err, "bytally-sum: " + missing + ": 文件不存在\n" + "bytally-sum: " + over +
                         ": 校验和溢出：文件字节之和超过 7FFFFFFF\n" + "bytally-sum: " + dir.Path().string() +
                         ": 是一个目录\n");
}

// With both streams into one pipe (>log 2>&1), each message stands where
// its file does among the sums. (Before, every message came first.)
TEST_F(BytallySumTest, BothStreamsIntoOnePipeReadInOrder) {
  auto a = File("a.bin", "abc");
  auto missing = (dir / "missing.bin").string();
  auto b = File("b.bin", "\x01");
  ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {a, missing, b, dir.Path().string()}, {},
                                 [] { ::dup2(STDOUT_FILENO, STDERR_FILENO); });
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "126  " + a + "\nbytally-sum: " + missing + ": 文件不存在\n1  " + b +
                         "\nbytally-sum: " + dir.Path().string() + ": 是一个目录\n");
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
  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(report));
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    EXPECT_EQ(record.Path, (dir / "a.bin").string());
    EXPECT_EQ(record.Shown, "126");
  }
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

// The command line speaks Chinese under an installed zh locale and English under any
// other; OK and FAILED are the same in both.
TEST_F(BytallySumTest, OptionsUsageErrorsAndHelpInTheLanguageOfTheLocale) {
  auto dash = File("-x.bin", "\x01");
  const struct {
    const char* locale;
    std::vector<std::string> args;
    int exitCode;
    std::string outStart;
    std::string errStart;
  } cases[] = {
      {"C", {"--bogus"}, 2, "", "bytally-sum: unknown option --bogus\nusage: bytally-sum"},
      {"en_US.UTF-8", {"--report"}, 2, "", "bytally-sum: option --report needs a value\nusage: bytally-sum"},
      {"de_DE.UTF-8", {"--report="}, 2, "", "bytally-sum: option --report needs a value\nusage: bytally-sum"},
      {"zh_CN.UTF-8", {"--bogus"}, 2, "", "bytally-sum: 未知选项 --bogus\n用法：bytally-sum"},
      {"zh_CN.UTF-8", {"--report", "-", "-"}, 2, "", "bytally-sum: --report 需要文件名，不能是 -"},
      {"C", {"--help"}, 0, "usage: bytally-sum", ""},
      {"zh_CN.UTF-8", {"--help"}, 0, "用法：bytally-sum", ""},
      {"C", {"--version"}, 0, "bytally-sum 2.2\n", ""},
      {"C", {"--", dash}, 0, "1  " + dash + "\n", ""},
      {"C",
       {(dir / "missing.bin").string()},
       1,
       "",
       "bytally-sum: " + (dir / "missing.bin").string() + ": No such file or directory\n"},
      {"zh_CN.UTF-8",
       {(dir / "missing.bin").string()},
       1,
       "",
       "bytally-sum: " + (dir / "missing.bin").string() + ": 文件不存在\n"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySumIn(c.locale, c.args);
    EXPECT_EQ(run.ExitCode, c.exitCode) << c.locale << " " << c.args[0];
    EXPECT_EQ(run.Out.rfind(c.outStart, 0), 0u) << run.Out;
    EXPECT_EQ(run.Err.rfind(c.errStart, 0), 0u) << run.Err;
    if (c.errStart.empty()) {
      EXPECT_EQ(run.Err, "");
    }
  }
  // LC_ALL decides before LC_MESSAGES, and LC_MESSAGES before LANG.
  ProcessResult chinese = BytallySumIn("", {"--bogus"}, {}, {{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "C.UTF-8"}});
  EXPECT_EQ(chinese.Err.rfind("bytally-sum: 未知选项", 0), 0u) << chinese.Err;
  ProcessResult english = BytallySumIn("C", {"--bogus"}, {}, {{"LC_MESSAGES", "zh_CN.UTF-8"}});
  EXPECT_EQ(english.Err.rfind("bytally-sum: unknown option", 0), 0u) << english.Err;
}

TEST_F(BytallySumTest, AwkwardButValidNamesAreChecked) {
  const std::string names[] = {"固件 主板 v2.bin", "-x.bin", std::string(251, 'n') + ".bin", " leading blank.hex"};
  for (const auto& name : names) {
    auto file = File(name, "abc");
    ProcessResult run = BytallySum({"--", file});
    EXPECT_EQ(run.ExitCode, 0) << name;
    EXPECT_EQ(run.Out, "126  " + file + "\n") << name;
  }
}

TEST_F(BytallySumTest, BadInputsGetAClearMessageAndNeverHang) {
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  std::string tooLong = dir.Path().string();
  while (tooLong.size() < 5000) tooLong += "/d";
  const struct {
    std::string path;
    std::string reason;  // empty: the system's own message
  } cases[] = {
      {(dir / "missing.bin").string(), "文件不存在"},
      {(dir / "folder").string(), "是一个目录"},
      {(dir / "dangling").string(), "文件不存在"},
      {(dir / std::string(300, 'x')).string(), "文件名过长"},
      {tooLong, "文件名过长"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum({c.path});
    EXPECT_EQ(run.ExitCode, 1) << c.path;
    EXPECT_EQ(run.Out, "") << c.path;
    std::string prefix = "bytally-sum: " + c.path + ": ";
    ASSERT_EQ(run.Err.rfind(prefix, 0), 0u) << run.Err;
    std::string reason = run.Err.substr(prefix.size());
    if (c.reason.empty()) {
      EXPECT_GT(reason.size(), 1u) << c.path;
    } else {
      EXPECT_EQ(reason, c.reason + "\n");
    }
  }
}

// Streams named on the command line are read to their end, as every peer
// reads them: a FIFO (waiting for its writer), a pipe, a character device.
TEST_F(BytallySumTest, StreamsTheUserNamesAreSummed) {
  auto fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::thread writer([&fifo] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
  });
  auto file = File("a.bin", "\x01");
  ProcessResult run = BytallySum({fifo, "/dev/null", file, "/dev/stdin"}, "xyz");
  writer.join();
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "126  " + fifo + "\n0  /dev/null\n1  " + file + "\n16B  /dev/stdin\n");
}

// Files are checked several at a time; what is printed and recorded still
// follows the arguments, failures in their places.
TEST_F(BytallySumTest, ManyFilesKeepTheOrderOfTheArgumentsWithFailuresMixedIn) {
  std::filesystem::create_directory(dir / "folder");
  std::vector<std::string> args{"--report", (dir / "report.txt").string()};
  std::string out, err;
  std::vector<std::string> recorded;
  for (int k = 0; k < 400; ++k) {
    std::string base = std::to_string(k);
    base.insert(0, 1, 'f');
    std::string name = (dir / base).string();
    if (k % 37 == 5) {
      name = (dir / "folder").string();
      err += "bytally-sum: " + name + ": 是一个目录\n";
    } else if (k % 23 == 7) {
      name += ".missing";
      err += "bytally-sum: " + name + ": 文件不存在\n";
    } else {
      // Sizes vary so that the checks end out of order.
      File(base, std::string(static_cast<std::size_t>((k * 7919) % 300000), static_cast<char>(k % 3)));
      std::int64_t sum = static_cast<std::int64_t>((k * 7919) % 300000) * (k % 3);
      char hex[32];
      std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(sum));
      out += std::string(hex) + "  " + name + "\n";
      recorded.push_back(name);
    }
    args.push_back(name);
  }
  ProcessResult run = BytallySum(args);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, out);
  EXPECT_EQ(run.Err, err);
  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(dir / "report.txt"));
  ASSERT_EQ(records.size(), recorded.size());
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].Path, recorded[i]);
}

// No name can split an output line: line breaks and backslashes are escaped
// and such a line starts with a backslash, as the common checksum tools do.
TEST_F(BytallySumTest, NamesWithLineBreaksOrBackslashesAreEscapedOnTheirLine) {
  const struct {
    std::string name;
    std::string printed;
  } cases[] = {
      {"plain.bin", "126  " + (dir / "plain.bin").string() + "\n"},
      {"a\nb.bin", "\\126  " + (dir / "a").string() + "\\nb.bin\n"},
      {"a\rb.bin", "\\126  " + (dir / "a").string() + "\\rb.bin\n"},
      {"a\\b.bin", "\\126  " + (dir / "a").string() + "\\\\b.bin\n"},
      {"x\x1b[2Jy.bin", "\\126  " + (dir / "x").string() + "\\033[2Jy.bin\n"},
      {"tab\there\x7f.bin", "\\126  " + (dir / "tab").string() + "\\there\\177.bin\n"},
      {"c1\xc2\x9b"
       "2J.bin",
       "\\126  " + (dir / "c1").string() +
           "\\302\\233"
           "2J.bin\n"},
  };
  for (const auto& c : cases) {
    auto file = File(c.name, "abc");
    ProcessResult run = BytallySum({file});
    EXPECT_EQ(run.ExitCode, 0) << c.name;
    EXPECT_EQ(run.Out, c.printed);
  }
  // A failure's message stays on one line too.
  ProcessResult missing = BytallySum({(dir / "gone\nCHECK SUM= 1.bin").string()});
  EXPECT_EQ(missing.Err, "bytally-sum: " + (dir / "gone").string() + "\\nCHECK SUM= 1.bin: 文件不存在\n");
  // And no name reaches the terminal as a command from standard error either.
  ProcessResult clearing = BytallySum({(dir / "gone\x1b[2J.bin").string()});
  EXPECT_EQ(clearing.Err, "bytally-sum: " + (dir / "gone").string() + "\\033[2J.bin: 文件不存在\n");
}

TEST_F(BytallySumTest, RecordedPathsAreAbsoluteWithoutDotParts) {
  std::filesystem::create_directory(dir / "sub");
  File("a.bin", "abc");
  auto report = (dir / "report.txt").string();
  ProcessResult run = BytallySum({"--report", report, (dir / "sub" / ".." / "." / "a.bin").string()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(report));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Path, (dir / "a.bin").string());
}

// A ".." after a symbolic link goes up from where the link leads: the record
// names the file that was summed, and a check of the report finds it again.
// Links without a ".." after them stay as given.
TEST_F(BytallySumTest, RecordsNameTheFileSummedThroughLinksAndDotDots) {
  std::filesystem::create_directories(dir / "real" / "sub");
  File("real/x.bin", "abc");
  File("real/sub/x.bin", "abcd");
  File("x.bin", "a different file where the text of the path leads");
  std::filesystem::create_directory_symlink(dir / "real" / "sub", dir / "link");
  std::filesystem::create_directory_symlink("real/sub", dir / "rel");
  std::filesystem::create_directory_symlink("link", dir / "chain");
  const struct {
    std::string given;
    std::string recorded;
  } cases[] = {
      {"link/../x.bin", "real/x.bin"},          {"rel/../x.bin", "real/x.bin"}, {"chain/../x.bin", "real/x.bin"},
      {"link/./../sub/../x.bin", "real/x.bin"}, {"link/x.bin", "link/x.bin"},   {"real/sub/../x.bin", "real/x.bin"},
  };
  for (const auto& c : cases) {
    auto report = (dir / "report.txt").string();
    std::filesystem::remove(report);
    ProcessResult run = BytallySum({"--report", report, (dir / c.given).string()});
    ASSERT_EQ(run.ExitCode, 0) << c.given << ": " << run.Err;
    std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(report));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Path, (dir / c.recorded).string()) << c.given;
    ProcessResult again = BytallySum({"--check", report});
    EXPECT_EQ(again.ExitCode, 0) << c.given << ": " << again.Err;
  }
}

// Where no lock file can be made beside the report, the run's records still
// go in, and it says once that other machines' writers are not kept out.
TEST_F(BytallySumTest, AReportWithoutRoomForItsLockSaysOnceItIsUnprotected) {
  std::vector<std::string> args = {"--report", (dir / (std::string(251, 'r') + ".txt")).string()};
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) args.push_back(File(name, name));
  ProcessResult run = RunProcess(BYTALLY_SUM_PATH, args, {}, [] { ::setenv("LC_ALL", "C", 1); });
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "bytally-sum: " + args[1] +
                         ": no lock file can be made beside the report: each record is read back once written, but "
                         "writers on other machines are not kept out\n");
  EXPECT_EQ(testing::ParseReport(ReadAll(args[1])).size(), 3u);
}

TEST_F(BytallySumTest, AFailedFirstSaveToANewReportLeavesNoFile) {
  auto file = File("a.bin", "abc");
  auto report = (dir / "new.txt").string();
  ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {"--report", report, file}, {}, [] {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
  });
  EXPECT_EQ(run.ExitCode, 1);
  // Not even the lock file's bytes go in: no writer goes on without its lock.
  EXPECT_EQ(run.Err, "bytally-sum: " + report + ".lock: 无法创建锁文件：文件过大\n");
  EXPECT_FALSE(std::filesystem::exists(report));
  EXPECT_FALSE(std::filesystem::exists(report + ".lock"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
      << "nothing of the lock's making stays";
}

// Saves that would damage a file or forge a record are refused; the file
// named as the report stays as it was.
TEST_F(BytallySumTest, RefusedSavesLeaveTheReportAsItWas) {
  auto image = File("board.bin", "abc");
  std::string forging = "x\r\nCHECK SUM= 1234\r\n" + std::string(50, '-') + "\r\n01-01-2000    00:00:00\r\n";
  std::filesystem::create_directory(dir / forging);
  auto forged = File(forging + "/good.bin", "abc");
  auto report = File("r.txt", "");
  // The name, as a message shows it: its line breaks escaped.
  std::string shown;
  for (char c : forged) shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  const struct {
    std::string report;
    std::string file;
    std::string named;  // whose failure it is: the report's, or the checked file's name
    std::string reason;
    std::string kept;
  } cases[] = {
      {image, image, image, "这是被校验的文件本身", "abc"},
      {report, forged, shown, "文件名含有换行符，无法写入记录", ""},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum({"--report", c.report, c.file});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "bytally-sum: " + c.named + ": " + c.reason + "\n");
    EXPECT_EQ(ReadAll(c.report), c.kept);
  }
}

// The kernel's files are read to their end, the same as through standard
// input: procfs gives them length 0, sysfs a page (4096) for fewer bytes.
TEST_F(BytallySumTest, KernelFilesAreSummedAsTheirBytesThroughStandardInput) {
  for (const std::string file : {"/proc/version", "/sys/devices/system/cpu/online"}) {
    if (!std::filesystem::exists(file)) continue;
    ProcessResult named = BytallySum({file});
    ProcessResult piped = BytallySum({}, ReadAll(file));
    EXPECT_EQ(named.ExitCode, 0) << file << ": " << named.Err;
    ASSERT_NE(named.Out.find("  " + file + "\n"), std::string::npos) << named.Out;
    EXPECT_EQ(named.Out.substr(0, named.Out.find(' ')), piped.Out.substr(0, piped.Out.find(' '))) << file;
    EXPECT_NE(named.Out.rfind("0  ", 0), 0u) << "not the 0 of the length the system gives";
  }
}

TEST_F(BytallySumTest, AFullDiskOnStandardOutputIsSaid) {
  auto file = File("a.bin", "abc");
  ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {file}, {}, [] {
    int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDOUT_FILENO);
  });
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "bytally-sum: 写入标准输出失败：磁盘空间不足\n");
}

// Sums of many files stop at the first failed write of standard output: the
// files after it are not summed, nor are their failures said.
TEST_F(BytallySumTest, SumsStopAtTheFirstFailedWriteOfStandardOutput) {
  auto file = File("a.bin", "abc");
  auto toFull = [] {
    int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDOUT_FILENO);
  };
  const std::string missing = (dir / "missing").string();
  const std::string said = "bytally-sum: 写入标准输出失败：磁盘空间不足\n";
  ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {file, missing + "1", missing + "2"}, {}, toFull);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "bytally-sum: " + missing + "1: 文件不存在\n" + said);
  // Lines alone: the buffer that first fails to go stops the run, not the last file.
  std::vector<std::string> many(3000, file);
  many.push_back(missing);
  std::vector<std::string> all = many;
  all.insert(all.begin(), "--all");
  for (const std::vector<std::string>& args : {many, all}) {
    ProcessResult lines = RunProcess(BYTALLY_SUM_PATH, args, {}, toFull);
    EXPECT_EQ(lines.ExitCode, 1);
    EXPECT_EQ(lines.Err, said) << args.size();
  }
}

// head -1 closes the pipe after one line: the run ends quietly with exit 1
// (SIGPIPE at its default in the child, as a shell leaves it), and the records
// made until then are whole and synced.
TEST_F(BytallySumTest, AClosedPipeEndsTheRunQuietlyWithItsRecordsSynced) {
  std::vector<std::string> args = {"--report", (dir / "report.txt").string()};
  auto file = File("a.bin", "abc");
  for (int i = 0; i < 3000; ++i) args.push_back(file);
  std::string counts = (dir / "counts").string();
  testing::Spawned run = testing::Spawn(BYTALLY_SUM_PATH, args, [&] {
    ::setenv("LD_PRELOAD", BYTALLY_SAVE_FAULTS_PATH, 1);
    ::setenv("BYTALLY_FAULT_PATH", args[1].c_str(), 1);
    ::setenv("BYTALLY_FAULT_COUNT", counts.c_str(), 1);
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
  });
  char first[64] = {};
  ASSERT_GT(::read(run.Out, first, sizeof first), 0);
  ::close(std::exchange(run.Out, -1));
  testing::Finished finished = testing::WaitFor(run);
  EXPECT_EQ(finished.ExitCode, 1) << "killed by a signal: " << finished.Signal;
  EXPECT_EQ(finished.Err, "");
  std::vector<testing::ParsedRecord> records = testing::ParseReport(ReadAll(args[1]));
  EXPECT_GT(records.size(), 0u);
  EXPECT_LT(records.size(), 3000u) << "the run ended early";
  EXPECT_NE(ReadAll(counts).find("fsync "), std::string::npos) << "every batch is synced: " << ReadAll(counts);
}

TEST_F(BytallySumTest, AReportThatCannotTakeTheRecordStaysByteForByteAsItWas) {
  auto file = File("a.bin", "abc");
  std::filesystem::create_directory(dir / "folder");
  const std::string earlier =
      "01-02-2009    00:00:05\r\n/fw/a.bin\r\nCHECK SUM= FF\r\n" + std::string(50, '-') + "\r\n";
  auto limited = dir.Write("limited.txt", earlier);
  auto limit = [size = earlier.size()] {
    rlimit tight{size + 20, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &tight);
  };
  const struct {
    std::string report;
    std::function<void()> beforeExec;
    std::string reason;  // empty: the system's own message
  } cases[] = {
      {(dir / "folder").string(), {}, "不是普通文件"},
      {(dir / "no" / "report.txt").string(), {}, "文件夹不存在"},
      {"/dev/full", {}, ""},
      {limited.string(), limit, ""},
  };
  for (const auto& c : cases) {
    ProcessResult run = testing::RunProcess(BYTALLY_SUM_PATH, {"--report", c.report, file}, {}, c.beforeExec);
    EXPECT_EQ(run.ExitCode, 1) << c.report;
    EXPECT_EQ(run.Out, "126  " + file + "\n") << c.report;
    std::string prefix = "bytally-sum: " + c.report + ": ";
    // Under the file size limit its lock can't take its bytes either, and is named.
    bool lockNamed = run.Err.rfind("bytally-sum: " + c.report + ".lock: ", 0) == 0;
    ASSERT_TRUE(run.Err.rfind(prefix, 0) == 0 || (lockNamed && c.beforeExec)) << run.Err;
    if (!c.reason.empty()) {
      EXPECT_EQ(run.Err, prefix + c.reason + "\n");
    }
  }
  EXPECT_EQ(ReadAll(limited), earlier);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// Names that try to change a line's shape: a break, a backslash, markup,
// control bytes, bytes that are no UTF-8, the very ") = " of a tagged line.
const std::string kHostileNames[] = {
    "plain.bin", "a\nb.bin", "c\\d.bin", "<b>x<i>.bin", "p (q) = 1.bin", "\xff\xfe.bin", "ctl\x01\x1b[2J.bin",
};

// Every form a sum line can take is checked back by -c, whatever the names;
// -z lists are checked with -z.
TEST_F(BytallySumTest, EverySumLineFormIsCheckedBackWithHostileNames) {
  std::vector<std::string> files;
  for (const std::string& name : kHostileNames) files.push_back(File(name, "abc"));
  const std::vector<std::string> forms[] = {{},        {"-b"},          {"-t"},       {"--binary", "--tag"},
                                            {"--tag"}, {"--tag", "-z"}, {"-b", "-z"}, {"--tag", "--wrap"}};
  for (const auto& form : forms) {
    std::vector<std::string> args = form;
    args.insert(args.end(), files.begin(), files.end());
    ProcessResult sums = BytallySum(args);
    ASSERT_EQ(sums.ExitCode, 0) << ::testing::PrintToString(form) << sums.Err;
    bool zero = std::find(form.begin(), form.end(), "-z") != form.end();
    char end = zero ? '\0' : '\n';
    EXPECT_EQ(std::count(sums.Out.begin(), sums.Out.end(), end), static_cast<long>(files.size())) << sums.Out;
    File("SUMS", sums.Out);
    std::string list = (dir / "SUMS").string();
    ProcessResult check =
        BytallySum(zero ? std::vector<std::string>{"-c", "-z", list} : std::vector<std::string>{"-c", list});
    EXPECT_EQ(check.ExitCode, 0) << ::testing::PrintToString(form) << sums.Out << check.Err;
    std::string ok = std::string(": OK") + end;
    std::size_t oks = 0;
    for (std::size_t at = check.Out.find(ok); at != std::string::npos; at = check.Out.find(ok, at + 1)) ++oks;
    EXPECT_EQ(oks, files.size()) << check.Out;
  }
}

TEST_F(BytallySumTest, TheShaSumFormsOfALineAreTheirsExactly) {
  auto a = File("a.bin", "abc");
  auto broken = File("a\nb.bin", "\x01");
  auto missing = (dir / "missing.bin").string();
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-b", a, broken}, "126 *" + a + "\n\\1 *" + (dir / "a").string() + "\\nb.bin\n"},
      {{"-t", a}, "126  " + a + "\n"},
      {{"--tag", a, broken}, "BYTALLY (" + a + ") = 126\n\\BYTALLY (" + (dir / "a").string() + "\\nb.bin) = 1\n"},
      {{"--tag", "--wrap", a}, "WRAP (" + a + ") = 00000126\n"},
      {{"--tag", "-z", broken}, "BYTALLY (" + broken + ") = 1" + std::string(1, '\0')},
      {{"--no-names", a, broken}, "126\n1\n"},
      {{"--no-names", "-z", a}, std::string("126") + '\0'},
      {{"--no-names", "--wrap", a}, "00000126\n"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySum(c.args);
    EXPECT_EQ(run.ExitCode, 0) << ::testing::PrintToString(c.args) << run.Err;
    EXPECT_EQ(run.Out, c.out) << ::testing::PrintToString(c.args);
  }
  // A file that fails is named on standard error, --no-names or not.
  ProcessResult failed = BytallySum({"--no-names", missing, a});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_EQ(failed.Out, "126\n");
  EXPECT_EQ(failed.Err, "bytally-sum: " + missing + ": 文件不存在\n");
}

// --tag over an image's sum writes the line its definition already tags, so
// -c reads it by that definition; -b marks no tagged line.
TEST_F(BytallySumTest, TagsOfImageSumsAreWrittenAsTheirDefinitionsTagThem) {
  using testing::IntelRecord;
  auto hex = File("fw.hex", IntelRecord(0, 0x0010, {1, 2, 3}) + "\n" + testing::IntelEnd() + "\n");
  const std::vector<std::string> definitions[] = {
      {"--image"}, {"--fill=FF", "--range=0-1F"}, {"--image", "--wrap"}, {"--range=10-11"}};
  std::string list;
  for (const auto& definition : definitions) {
    std::vector<std::string> args = definition;
    args.push_back(hex);
    ProcessResult untagged = BytallySum(args);
    ASSERT_EQ(untagged.ExitCode, 0) << untagged.Err;
    for (const char* form : {"--tag", "-b"}) {
      args.insert(args.begin(), form);
      EXPECT_EQ(BytallySum(args).Out, untagged.Out) << form;
      args.erase(args.begin());
    }
    list += untagged.Out;
  }
  EXPECT_EQ(list, "IMAGE (" + hex + ") = 6\nIMAGE/FILL-FF/RANGE-00000000-0000001F (" + hex + ") = 1CE9\nIMAGE/WRAP (" +
                      hex + ") = 00000006\nIMAGE/RANGE-00000010-00000011 (" + hex + ") = 3\n");
  File("SUMS", list + BytallySum({"--tag", hex}).Out);
  ProcessResult check = BytallySum({"-c", (dir / "SUMS").string()});
  EXPECT_EQ(check.ExitCode, 0) << check.Err;
  EXPECT_EQ(check.Out, hex + ": OK\n" + hex + ": OK\n" + hex + ": OK\n" + hex + ": OK\n" + hex + ": OK\n");
}

// As sha256sum and getopt_long refuse them, with exit 2 and the usage.
TEST_F(BytallySumTest, ShaSumHabitsThatMakeNoSenseAreUsageErrors) {
  auto a = File("a.bin", "abc");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-c", "-b", a}, "option --binary is meaningless when checking"},
      {{"--check", "--text", a}, "option --text is meaningless when checking"},
      {{"-tc", a}, "option --text is meaningless when checking"},
      {{"--tag", "-t", a}, "--tag cannot be given with --text"},
      {{"-c" + a}, "unknown option -/"},
      {{"--st", "-c", a}, "option --st is ambiguous; possibilities: --status --strict"},
      {{"--num-threads=0", a}, "--num-threads needs a number of threads, 1 or more: 0"},
      {{"--num-threads", "many", a}, "--num-threads needs a number of threads, 1 or more: many"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySumIn("C", c.args);
    EXPECT_EQ(run.ExitCode, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.rfind("bytally-sum: " + c.message, 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find("\nusage: bytally-sum"), std::string::npos) << run.Err;
  }
}

// --version: the name and version, then the copyright as LICENSE gives it
// and the licence, in the user's language.
TEST_F(BytallySumTest, VersionGivesTheCopyrightAndTheLicence) {
  const struct {
    const char* locale;
    std::string licence;
  } cases[] = {
      {"C", "License MIT: <https://opensource.org/licenses/MIT>.\n"},
      {"zh_CN.UTF-8", "许可证 MIT：<https://opensource.org/licenses/MIT>。\n"},
  };
  for (const auto& c : cases) {
    ProcessResult run = BytallySumIn(c.locale, {"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    std::string head = "bytally-sum " BYTALLY_VERSION "\nCopyright (c) 2026 The Bytally developers\n" + c.licence;
    EXPECT_EQ(run.Out.substr(0, head.size()), head) << c.locale;
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 5) << run.Out;
  }
}

// A file the system would not open says the system's reason: /dev/tty in a
// session with no terminal (setsid) fails with ENXIO, which is no "not a regular file".
TEST_F(BytallySumTest, TheTerminalWithNoTerminalSaysTheSystemsReason) {
  const struct {
    const char* locale;
    std::string reason;
  } cases[] = {{"C", "No such device or address"}, {"zh_CN.UTF-8", "没有那个设备或地址"}};
  for (const auto& c : cases) {
    ProcessResult run = RunProcess(BYTALLY_SUM_PATH, {"/dev/tty"}, {}, [&c] {
      ::setsid();
      ::setenv("LC_ALL", c.locale, 1);
    });
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "bytally-sum: /dev/tty: " + c.reason + "\n") << c.locale;
  }
}

// The help or the version lost to a full disk is a failure, said; lost to a
// reader that has gone, it is exit 1 in silence, as for the sums.
TEST_F(BytallySumTest, HelpAndVersionThatCannotBeWrittenExitOne) {
  auto toFull = [] {
    int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, STDOUT_FILENO);
  };
  for (const char* option : {"--help", "--version"}) {
    ProcessResult english = RunProcess(BYTALLY_SUM_PATH, {option}, {}, [&] {
      ::setenv("LC_ALL", "C", 1);
      toFull();
    });
    EXPECT_EQ(english.ExitCode, 1) << option;
    EXPECT_EQ(english.Err, "bytally-sum: writing to standard output failed: No space left on device\n") << option;
    ProcessResult chinese = RunProcess(BYTALLY_SUM_PATH, {option}, {}, toFull);
    EXPECT_EQ(chinese.ExitCode, 1) << option;
    EXPECT_EQ(chinese.Err, "bytally-sum: 写入标准输出失败：磁盘空间不足\n") << option;
    ProcessResult gone = RunProcess(BYTALLY_SUM_PATH, {option}, {}, [] {
      int ends[2];
      if (::pipe(ends) != 0) std::_Exit(99);
      ::close(ends[0]);
      ::dup2(ends[1], STDOUT_FILENO);
    });
    EXPECT_EQ(gone.ExitCode, 1) << option;
    EXPECT_EQ(gone.Err, "") << option;
  }
}

// English counts one file, one line; Chinese is as it was.
TEST_F(BytallySumTest, SummariesSayOneInTheSingular) {
  File("a.bin", "abc");
  File("b.bin", "\x01");
  File("ONE", "127  a.bin\nnot a sum line\n");
  File("TWO", "127  a.bin\n1  b.bin\nnot a sum line\nnor this\n");
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Path());
  ProcessResult one = BytallySumIn("C", {"-c", "ONE"});
  ProcessResult two = BytallySumIn("C", {"-c", "TWO"});
  ProcessResult chinese = BytallySum({"-c", "ONE"});
  std::filesystem::current_path(cwd);
  EXPECT_NE(one.Err.find("bytally-sum: ONE: 1 file checked, 1 failed, 1 improperly formatted line\n"),
            std::string::npos)
      << one.Err;
  EXPECT_NE(two.Err.find("bytally-sum: TWO: 2 files checked, 1 failed, 2 improperly formatted lines\n"),
            std::string::npos)
      << two.Err;
  EXPECT_NE(chinese.Err.find("bytally-sum: ONE: 已校验 1 个文件，1 个失败，1 行格式不正确\n"), std::string::npos)
      << chinese.Err;
}

// The threads of a process, as the system counts them.
int ThreadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 0;
}

// The count once it has settled: the run's threads start, then wait.
int SettledThreads(pid_t pid) {
  int count = 0;
  for (int seen = -1; seen != count;) {
    seen = count;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    count = ThreadsOf(pid);
  }
  return count;
}

// FIFOs without a writer hold every thread that sums one: the process has
// its own thread and at most --num-threads more; a check has a thread that
// reads its list besides.
TEST_F(BytallySumTest, NumThreadsLimitsTheThreadsThatSum) {
  std::vector<std::string> fifos;
  for (int i = 0; i < 6; ++i) {
    fifos.push_back((dir / ("fifo" + std::to_string(i))).string());
    ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0644), 0);
  }
  for (unsigned limit : {1u, 2u}) {
    std::vector<std::string> args = fifos;
    args.insert(args.begin(), "--num-threads=" + std::to_string(limit));
    testing::Spawned run = testing::Spawn(BYTALLY_SUM_PATH, args);
    EXPECT_EQ(SettledThreads(run.Pid), static_cast<int>(limit) + 1);
    for (const std::string& fifo : fifos) {
      int fd = ::open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "abc", 3), 3);
      ::close(fd);
    }
    testing::Finished finished = testing::WaitFor(run);
    EXPECT_EQ(finished.ExitCode, 0) << finished.Err;
    EXPECT_EQ(std::count(finished.Out.begin(), finished.Out.end(), '\n'), 6);
  }
  auto a = File("a.bin", "abc");
  testing::Spawned check = testing::Spawn(BYTALLY_SUM_PATH, {"-c", "--num-threads=2"});
  std::string line = "126  " + a + "\n";
  ASSERT_EQ(::write(check.In, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  EXPECT_EQ(SettledThreads(check.Pid), 2 + 2) << "its own, the list's reader and two that check";
  ::close(std::exchange(check.In, -1));
  testing::Finished checked = testing::WaitFor(check);
  EXPECT_EQ(checked.ExitCode, 0) << checked.Err;
  EXPECT_EQ(checked.Out, a + ": OK\n");
}

}  // namespace
}  // namespace bytally
