// bytally-sum -c on lists of its own sum lines, with the check options of
// the common checksum tools, run as a process in a folder of real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bytally_sum_run.h"

namespace bytally {
namespace {

using testing::ProcessResult;
using testing::ReadAll;
using testing::RunProcess;

class ListCheckTest : public testing::FolderTest {
 protected:
  // bytally-sum run in the test's folder, so relative names mean its files.
  ProcessResult Here(const std::vector<std::string>& args, const std::string& input = {}) {
    std::string folder = dir.Path().string();
    return RunProcess(BYTALLY_SUM_PATH, args, input, [folder] { (void)::chdir(folder.c_str()); });
  }

  // A shell's command line run here, for what a shell's redirections give.
  ProcessResult InShell(const std::string& script) {
    std::string folder = dir.Path().string();
    return RunProcess("/bin/sh", {"-c", script}, {}, [folder] { (void)::chdir(folder.c_str()); });
  }

  // The same with standard error into standard output's pipe, as 2>&1 | tee gives them.
  ProcessResult OneLog(const std::vector<std::string>& args, const std::string& locale = "zh_CN.UTF-8") {
    std::string folder = dir.Path().string();
    return RunProcess(BYTALLY_SUM_PATH, args, {}, [folder, locale] {
      (void)::chdir(folder.c_str());
      ::setenv("LC_ALL", locale.c_str(), 1);
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
    });
  }

  // The peak memory (KiB) of bytally-sum run here with args, its output let go.
  long PeakKiB(const std::vector<std::string>& args) {
    std::vector<std::string> all{BYTALLY_SUM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string folder = dir.Path().string();
    // A child's peak counts the pages it had from its parent before exec: the
    // parent gives back what it freed first.
    ::malloc_trim(0);
    pid_t child = ::fork();
    if (child == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (::chdir(folder.c_str()) == 0) ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127);
    return usage.ru_maxrss;
  }
};

// Lines that end when the writer writes them, read from a child's pipe within a time.
std::string ReadUntil(int fd, const std::string& wanted, std::chrono::milliseconds within) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + within;
  while (got.find(wanted) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// What bytally-sum prints is a list that -c checks where it stands: the
// names as written, relative ones from the current folder, so a copied
// tree is checked, not the original.
TEST_F(ListCheckTest, ItsOwnOutputIsAListThatChecksTheTreeWhereItStands) {
  std::filesystem::create_directories(dir / "tree" / "sub");
  File("tree/a.bin", "abc");
  File("tree/sub/b.hex", std::string(1000, '\x01'));
  File("tree/c\nd.bin", "\xFF");
  File("tree/e\\f.bin", "\x01");
  ProcessResult sums = Here({"tree/a.bin", "tree/sub/b.hex", "tree/c\nd.bin", "tree/e\\f.bin"});
  ASSERT_EQ(sums.ExitCode, 0) << sums.Err;
  File("SUMS", sums.Out);
  std::filesystem::copy(dir / "tree", dir / "copy", std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(dir / "tree");
  std::filesystem::rename(dir / "copy", dir / "tree");

  ProcessResult run = Here({"-c", "SUMS"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "tree/a.bin: OK\ntree/sub/b.hex: OK\n\\tree/c\\nd.bin: OK\n\\tree/e\\\\f.bin: OK\n");
  EXPECT_EQ(run.Err, "");

  File("tree/sub/b.hex", std::string(999, '\x01'));
  run = Here({"-c", "SUMS"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "tree/a.bin: OK\ntree/sub/b.hex: FAILED\n\\tree/c\\nd.bin: OK\n\\tree/e\\\\f.bin: OK\n");
  EXPECT_EQ(run.Err,
            "bytally-sum: tree/sub/b.hex: 校验和不符（记录 3E8，现在 3E7）\n"
            "bytally-sum: SUMS: 已校验 4 个文件，1 个失败\n");
}

// Each option with the meaning sha256sum gives it, on one list holding an
// intact file, a changed one, a missing one and a line that is no sum line;
// each message in the place of its line.
TEST_F(ListCheckTest, TheCheckOptionsOfTheCommonTools) {
  File("ok.bin", "abc");
  File("changed.bin", "abd");
  File("SUMS",
       "126  ok.bin\n"
       "126  changed.bin\n"
       "# a comment, and a blank line, are no lines to check\n"
       "\n"
       "not a sum line\n"
       "126  missing.bin\n");
  const std::string mismatch = "bytally-sum: changed.bin: 校验和不符（记录 126，现在 127）\n";
  const std::string missing = "bytally-sum: missing.bin: 文件不存在\n";
  const std::string missingVerdict = "missing.bin: FAILED 无法打开或读取\n";
  const struct {
    std::vector<std::string> options;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {{},
       1,
       "ok.bin: OK\nchanged.bin: FAILED\n" + missingVerdict,
       mismatch + missing + "bytally-sum: SUMS: 已校验 3 个文件，2 个失败，1 行格式不正确\n"},
      {{"--quiet"},
       1,
       "changed.bin: FAILED\n" + missingVerdict,
       mismatch + missing + "bytally-sum: SUMS: 已校验 3 个文件，2 个失败，1 行格式不正确\n"},
      {{"--status"}, 1, "", ""},
      {{"--ignore-missing"},
       1,
       "ok.bin: OK\nchanged.bin: FAILED\n",
       mismatch + "bytally-sum: SUMS: 已校验 2 个文件，1 个失败，1 行格式不正确\n"},
      {{"--warn"},
       1,
       "ok.bin: OK\nchanged.bin: FAILED\n" + missingVerdict,
       mismatch + "bytally-sum: SUMS:5: 格式不正确的行\n" + missing +
           "bytally-sum: SUMS: 已校验 3 个文件，2 个失败，1 行格式不正确\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"-c"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("SUMS");
    ProcessResult run = Here(args);
    std::string name = c.options.empty() ? "no option" : c.options[0];
    EXPECT_EQ(run.ExitCode, c.exitCode) << name;
    EXPECT_EQ(run.Out, c.out) << name;
    EXPECT_EQ(run.Err, c.err) << name;
  }

  // An improperly formatted line alone fails only with --strict; a list of
  // missing files alone checks nothing, and --ignore-missing says so.
  File("GOOD", "126  ok.bin\nnot a sum line\n");
  EXPECT_EQ(Here({"-c", "--status", "GOOD"}).ExitCode, 0);
  EXPECT_EQ(Here({"-c", "--status", "--strict", "GOOD"}).ExitCode, 1);
  File("GONE", "126  missing.bin\n");
  ProcessResult gone = Here({"-c", "--ignore-missing", "GONE"});
  EXPECT_EQ(gone.ExitCode, 1);
  EXPECT_EQ(gone.Out, "");
  EXPECT_EQ(gone.Err, "bytally-sum: GONE: 没有可再次校验的文件\n");
}

// Lists from standard input and several at once, each named in its
// messages; a report and a sum list told apart by their content.
TEST_F(ListCheckTest, ListsFromStandardInputAndSeveralInOneRun) {
  File("a.bin", "abc");
  File("b.bin", "\x01");
  ProcessResult piped = Here({"-c"}, "126  a.bin\n");
  EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
  EXPECT_EQ(piped.Out, "a.bin: OK\n");
  EXPECT_EQ(Here({"-c", "-"}, "126  a.bin\r\n").Out, "a.bin: OK\n") << "a list with CR LF line ends";
  EXPECT_EQ(Here({"-c", "-"}, "\\126  a.bin\n0126 *a.bin\n").Out, "a.bin: OK\na.bin: OK\n")
      << "escaped, leading zeros, a binary mark";

  ASSERT_EQ(Here({"--report", "report.txt", "b.bin"}).ExitCode, 0);
  File("A", "127  a.bin\n");
  File("B", "1  b.bin\n");
  ProcessResult run = Here({"-c", "A", "report.txt", "B", "-"}, "junk\n");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "a.bin: FAILED\n" + (dir / "b.bin").string() + ": OK\nb.bin: OK\n");
  EXPECT_EQ(run.Err,
            "bytally-sum: a.bin: 校验和不符（记录 127，现在 126）\n"
            "bytally-sum: A: 已校验 1 个文件，1 个失败\n"
            "bytally-sum: -: 没有格式正确的校验和行\n");
  EXPECT_EQ(Here({"-cB"}).ExitCode, 2) << "-c takes no value, as in coreutils: -cB is -c -B";
}

// -z: every line ends in NUL and names are printed as they are, for xargs -0.
TEST_F(ListCheckTest, ZeroEndsLinesInNulAndKeepsNamesRaw) {
  File("a\nb.bin", "abc");
  File("c\\d.bin", "\x01");
  ProcessResult sums = Here({"-z", "a\nb.bin", "c\\d.bin"});
  EXPECT_EQ(sums.ExitCode, 0) << sums.Err;
  EXPECT_EQ(sums.Out, std::string("126  a\nb.bin\0"
                                  "1  c\\d.bin\0",
                                  24));
  File("SUMS", "\\1  c\\\\d.bin\n");
  EXPECT_EQ(Here({"-c", "-z", "SUMS"}).Out, std::string("c\\d.bin: OK\0", 12));
}

// With -z a list of NUL-ended lines, as -z writes them, is checked entry by
// entry, whatever the names hold; a changed file fails. (Before, the whole
// list was taken as one line: "a.bin\0" "32  b.bin\0: OK".)
TEST_F(ListCheckTest, ZeroListsAreCheckedEntryByEntryWithTheirNamesRaw) {
  const std::vector<std::string> names = {"a.bin",     "l\nb\n",         "back\\slash\\",
                                          "<b>x&amp;", "c\x01\x1B[2J",   "\xB2\xE2\xCA\xD4.bin",
                                          "cr\r",      "# not a comment"};
  std::string expected;
  for (const std::string& name : names) {
    File(name, name);
    expected += name + std::string(": OK\0", 5);
  }
  ProcessResult sums = Here([&] {
    std::vector<std::string> args{"-z"};
    args.insert(args.end(), names.begin(), names.end());
    return args;
  }());
  ASSERT_EQ(sums.ExitCode, 0) << sums.Err;
  File("Z", sums.Out);
  for (const char* strict : {"--warn", "--strict"}) {
    ProcessResult run = Here({"-c", "-z", strict, "Z"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, expected);
    EXPECT_EQ(run.Err, "");
  }
  File(names[1], "changed");
  ProcessResult run = Here({"-c", "-z", "--strict", "Z"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Out.find(names[1] + std::string(": FAILED\0", 9)), std::string::npos);
  EXPECT_NE(run.Out.find(names[2] + std::string(": OK\0", 5)), std::string::npos);
  // A report under -z is still a report.
  ASSERT_EQ(Here({"--report", "report.txt", "a.bin"}).ExitCode, 0);
  EXPECT_EQ(Here({"-c", "-z", "report.txt"}).Out, (dir / "a.bin").string() + std::string(": OK\0", 5));
}

// No file's name holds a NUL, raw or escaped, nor ends in a backslash that
// escapes nothing: such lines are improperly formatted, never a check of the
// name cut short (before, each of these checked a.bin or tb\ and said OK).
TEST_F(ListCheckTest, NamesNoFileCanHaveAreImproperlyFormattedLines) {
  File("a.bin", "abc");
  File("tb\\", "q");
  File("SUMS", std::string("126  a.bin\n126  a.bin\0zzz\n", 26) + "\\126  a.bin\\000zzz\n\\71  tb\\\n");
  ProcessResult run = Here({"-c", "--warn", "--strict", "SUMS"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "a.bin: OK\n");
  EXPECT_EQ(run.Err,
            "bytally-sum: SUMS:2: 格式不正确的行\n"
            "bytally-sum: SUMS:3: 格式不正确的行\n"
            "bytally-sum: SUMS:4: 格式不正确的行\n"
            "bytally-sum: SUMS: 已校验 1 个文件，0 个失败，3 行格式不正确\n");
}

// Lines before the sum lines, as headers, PGP armour and editors leave them,
// are improperly formatted lines, as sha256sum -c counts them: the sum lines
// are still checked. (Before, each list was taken for a report: "no check records".)
TEST_F(ListCheckTest, StrayLinesBeforeTheSumLinesAreImproperlyFormatted) {
  File("a.bin", "abc");
  const std::string signature = "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----\n";
  const struct {
    std::string name;
    std::string list;
    std::vector<int> improper;  // the lines -w names
  } cases[] = {
      {"a header", "Checksums v1\n126  a.bin\n", {1}},
      {"PGP armour", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n126  a.bin\n" + signature, {1, 2, 5, 7, 8}},
      {"a line of blanks", "  \t \n126  a.bin\n", {1}},
      {"CR LF lines", "Checksums v1\r\n126  a.bin\r\n", {1}},
  };
  for (const auto& c : cases) {
    File("SUMS", c.list);
    std::string summary = "bytally-sum: SUMS: 已校验 1 个文件，0 个失败，";
    summary.append(std::to_string(c.improper.size())).append(" 行格式不正确\n");
    ProcessResult run = Here({"-c", "SUMS"});
    EXPECT_EQ(run.ExitCode, 0) << c.name;
    EXPECT_EQ(run.Out, "a.bin: OK\n") << c.name;
    EXPECT_EQ(run.Err, summary) << c.name;
    EXPECT_EQ(Here({"-c", "--strict", "SUMS"}).ExitCode, 1) << c.name;
    std::string warnings;
    for (int line : c.improper)
      warnings.append("bytally-sum: SUMS:").append(std::to_string(line)).append(": 格式不正确的行\n");
    EXPECT_EQ(Here({"-c", "-w", "SUMS"}).Err, warnings + summary) << c.name;
  }
}

// A list that is neither a sum list nor a report says so in words, and
// another tool's list is named as one, in either language.
TEST_F(ListCheckTest, AListOfNoSumLinesSaysSoAndNamesAnotherToolsList) {
  File("a.bin", "abc");
  File("SHA", "Checksums v1\n" + std::string(64, 'b') + "  a.bin\n");
  File("MD5", "MD5 (a.bin) = " + std::string(32, '9') + "\n");
  File("JUNK", "junk\n\n   \n");
  File("SUM", "26652     1 a.bin\n");
  const struct {
    std::string list;
    std::string locale;
    std::string err;
  } cases[] = {
      {"SHA", "zh_CN.UTF-8",
       "bytally-sum: SHA: 没有格式正确的校验和行（看来是 sha256sum/b3sum 的清单，每行 64 位十六进制数；bytally-sum "
       "校验的是字节和）\n"},
      {"SHA", "en_US.UTF-8",
       "bytally-sum: SHA: no properly formatted sum lines (these look like sha256sum/b3sum lines, 64 hex digits each; "
       "bytally-sum checks byte sums)\n"},
      {"MD5", "en_US.UTF-8",
       "bytally-sum: MD5: no properly formatted sum lines (these look like md5sum lines, 32 hex digits each; "
       "bytally-sum checks byte sums)\n"},
      {"JUNK", "en_US.UTF-8", "bytally-sum: JUNK: no properly formatted sum lines\n"},
      {"SUM", "en_US.UTF-8",
       "bytally-sum: SUM: no properly formatted sum lines (these look like sum lines; bytally-sum checks byte sums)\n"},
      {"SUM", "zh_CN.UTF-8",
       "bytally-sum: SUM: 没有格式正确的校验和行（看来是 sum 的清单；bytally-sum 校验的是字节和）\n"},
  };
  for (const auto& c : cases) {
    ProcessResult run = OneLog({"-c", c.list}, c.locale);
    EXPECT_EQ(run.ExitCode, 1) << c.list;
    EXPECT_EQ(run.Out, c.err) << c.list;
  }
}

// "-" in a sum list is standard input, read once for every "-" line; when
// standard input is the list, a "-" line can't be checked and says so.
TEST_F(ListCheckTest, DashLinesAreCheckedAgainstStandardInputReadOnce) {
  File("a.bin", "abc");
  File("SUMS", "126  -\n126  a.bin\n\\126  -\n");
  ProcessResult run = Here({"-c", "SUMS"}, "abc");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "-: OK\na.bin: OK\n-: OK\n");
  EXPECT_EQ(run.Err, "");
  run = Here({"-c", "SUMS", "SUMS"}, "abd");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "-: FAILED\na.bin: OK\n-: FAILED\n-: FAILED\na.bin: OK\n-: FAILED\n");

  // Read once, for one kind of sum: a "-" line of another kind can't be checked.
  File("KINDS", "126  -\nWRAP (-) = 00000126\n");
  run = Here({"-c", "KINDS"}, "abc");
  EXPECT_EQ(run.Out, "-: OK\n");
  EXPECT_EQ(run.Err, "bytally-sum: -: 标准输入已为另一种和读取过一次，无法再次读取，已跳过\n");

  run = Here({"-c", "-"}, "126  a.bin\n126  -\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "a.bin: OK\n");
  EXPECT_EQ(run.Err, "bytally-sum: -: 标准输入已作为清单读取，无法校验，已跳过\n");
  run = Here({"-c", "-", "SUMS"}, "126  a.bin\n");
  EXPECT_EQ(run.Out, "a.bin: OK\na.bin: OK\n");
  EXPECT_EQ(run.Err,
            "bytally-sum: -: 标准输入已作为清单读取，无法校验，已跳过\n"
            "bytally-sum: -: 标准输入已作为清单读取，无法校验，已跳过\n");

  // Standard input is read only when a "-" line asks for it: here it stays open, unwritten.
  File("NODASH", "126  a.bin\n");
  std::string folder = dir.Path().string();
  testing::Spawned idle =
      testing::Spawn(BYTALLY_SUM_PATH, {"-c", "NODASH"}, [folder] { (void)::chdir(folder.c_str()); });
  testing::Finished finished = testing::WaitFor(idle, std::chrono::seconds(20));
  ::close(idle.In);
  EXPECT_EQ(finished.ExitCode, 0) << finished.Err;
  EXPECT_EQ(finished.Out, "a.bin: OK\n");
}

// A file that can't be opened or read is "FAILED open or read", as
// sha256sum -c says it, with its reason; it counts as a failed file.
TEST_F(ListCheckTest, AFileThatCannotBeOpenedOrReadFailsOpenOrRead) {
  File("a.bin", "abc");
  std::filesystem::create_directory(dir / "folder");
  File("SUMS", "126  missing.bin\n126  folder\n126  a.bin\n\\126  l\\nb<b>\\001\n");
  ProcessResult run = OneLog({"-c", "SUMS"}, "en_US.UTF-8");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out,
            "missing.bin: FAILED open or read\n"
            "bytally-sum: missing.bin: No such file or directory\n"
            "folder: FAILED open or read\n"
            "bytally-sum: folder: Is a directory\n"
            "a.bin: OK\n"
            "\\l\\nb<b>\\001: FAILED open or read\n"
            "bytally-sum: l\\nb<b>\\001: No such file or directory\n"
            "bytally-sum: SUMS: 4 files checked, 3 failed\n");
  // --ignore-missing passes over the missing one alone.
  run = Here({"-c", "--ignore-missing", "SUMS"});
  EXPECT_EQ(run.Out, "folder: FAILED 无法打开或读取\na.bin: OK\n");
  EXPECT_EQ(run.Err, "bytally-sum: folder: 是一个目录\nbytally-sum: SUMS: 已校验 2 个文件，1 个失败\n");
}

// With both streams into one pipe (2>&1 | tee), each message stands after
// the line it is about and the summary comes last. (Before, every message
// came first: standard output waited in its buffer.)
TEST_F(ListCheckTest, BothStreamsIntoOnePipeReadInOrder) {
  File("ok.bin", "abc");
  File("changed.bin", "abd");
  File("SUMS", "126  ok.bin\n126  changed.bin\nnot a sum line\n126  gone.bin\n126  ok.bin\n");
  ProcessResult run = OneLog({"-c", "-w", "SUMS"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out,
            "ok.bin: OK\n"
            "changed.bin: FAILED\n"
            "bytally-sum: changed.bin: 校验和不符（记录 126，现在 127）\n"
            "bytally-sum: SUMS:3: 格式不正确的行\n"
            "gone.bin: FAILED 无法打开或读取\n"
            "bytally-sum: gone.bin: 文件不存在\n"
            "ok.bin: OK\n"
            "bytally-sum: SUMS: 已校验 4 个文件，2 个失败，1 行格式不正确\n");
}

// A sum list is checked as it is read: memory stays flat however long the
// list, repeated names each checked. (Before: 206 MB for these lines.)
TEST_F(ListCheckTest, ASumListOfAMillionLinesIsCheckedInFlatMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow and its hold on freed memory are no peak of the program's";
#endif
  File("a.bin", "abc");
  {
    std::string lines;
    for (int i = 0; i < 1000000; ++i) lines += "126  a.bin\n";
    File("SUMS", lines);
  }  // let go before the fork
  long peak = PeakKiB({"-c", "--quiet", "SUMS"});
  std::printf("peak of -c, 1,000,000 lines: %ld KiB\n", peak);
  EXPECT_LE(peak, 16 * 1024);
}

// A report keeps the newest record of each path: at most 150 bytes a path
// beside the path's own bytes. (Before: about 360.)
TEST_F(ListCheckTest, AReportOfManyPathsTakesLittleMoreThanThePaths) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's shadow and its hold on freed memory are no peak of the program's";
#endif
  constexpr int kPaths = 300000;
  std::size_t pathBytes = 0;
  {
    const std::string rule(50, '-');
    std::string report;
    for (int i = 0; i < kPaths; ++i) {
      std::string path = (dir / "gone").string() + "/" + std::to_string(1000000 + i) + ".bin";
      pathBytes += path.size();
      report += "12-22-2026    08:00:00\r\n" + path + "\r\nCHECK SUM= 126\r\n" + rule + "\r\n";
    }
    File("report.txt", report);
    File("small.txt", report.substr(0, report.find(rule) + rule.size() + 2));
  }  // let go before the fork, as above
  long base = PeakKiB({"-c", "--status", "small.txt"});
  long peak = PeakKiB({"-c", "--status", "report.txt"});
  double perPath = (static_cast<double>(peak - base) * 1024 - static_cast<double>(pathBytes)) / kPaths;
  std::printf("peak of -c, %d paths: %ld KiB (one path: %ld KiB), %.0f bytes a path beside its own\n", kPaths, peak,
              base, perPath);
  EXPECT_LE(perPath, 150);
}

// A list on a FIFO that stays open: each verdict comes as its line does,
// before the next line is written. (Before: none until the list ended.)
TEST_F(ListCheckTest, AVerdictComesAsItsLineArrives) {
  File("a.bin", "abc");
  File("b.bin", "\x01");
  auto fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string folder = dir.Path().string();
  testing::Spawned run = testing::Spawn(BYTALLY_SUM_PATH, {"-c", fifo}, [folder] { (void)::chdir(folder.c_str()); });
  int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "126  a.bin\n", 11), 11);
  auto written = std::chrono::steady_clock::now();
  // Generous for a loaded CI machine; on an idle one it is well under 100 ms.
  std::string first = ReadUntil(run.Out, "a.bin: OK\n", std::chrono::seconds(10));
  auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written);
  std::printf("verdict %lld ms after its line\n", static_cast<long long>(latency.count()));
  EXPECT_EQ(first, "a.bin: OK\n");
  ASSERT_EQ(::write(writer, "1  b.bin\n", 9), 9);
  EXPECT_EQ(ReadUntil(run.Out, "b.bin: OK\n", std::chrono::seconds(10)), "b.bin: OK\n");
  ::close(writer);
  testing::Finished finished = testing::WaitFor(run, std::chrono::seconds(20));
  EXPECT_EQ(finished.ExitCode, 0) << finished.Err;
}

// A report's damaged stretches always fail a check, as a lost record may be
// a check that can't be made again; --status keeps them silent.
TEST_F(ListCheckTest, DamagedReportsFailUnderEveryOption) {
  File("a.bin", "abc");
  ASSERT_EQ(Here({"--report", "report.txt", "a.bin"}).ExitCode, 0);
  File("report.txt", ReadAll(dir / "report.txt") + "CHECK SUM= 12");
  for (const char* option : {"--quiet", "--status", "--ignore-missing"}) {
    ProcessResult run = Here({"-c", option, "report.txt"});
    EXPECT_EQ(run.ExitCode, 1) << option;
    EXPECT_EQ(run.Err.empty(), std::string(option) == "--status") << option << ": " << run.Err;
  }
}

// A closed pipe ends a check of several lists: the lists after it are not
// read. The second list here is a FIFO no one writes to, which a check
// would wait on for good.
TEST_F(ListCheckTest, AClosedPipeEndsTheCheckBeforeTheNextList) {
  File("a.bin", "abc");
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "126  " + (dir / "a.bin").string() + "\n";
  auto list = File("SUMS", lines);
  auto fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  testing::Spawned run = testing::Spawn(BYTALLY_SUM_PATH, {"-c", list, fifo});
  char first[64] = {};
  ASSERT_GT(::read(run.Out, first, sizeof first), 0);
  ::close(std::exchange(run.Out, -1));
  testing::Finished finished = testing::WaitFor(run, std::chrono::seconds(20));
  EXPECT_EQ(finished.ExitCode, 1) << "killed by a signal: " << finished.Signal;
  EXPECT_EQ(finished.Err, "");
}

// A dead standard output ends a check at its first failed write, said on
// standard error with exit 1: an endless list (timeout's 124 on a hang) and a
// finite one, whose later lines are then not told.
TEST_F(ListCheckTest, ADeadOutputEndsTheCheckAtItsFirstFailedWrite) {
  File("empty", "");
  const std::string sum = BYTALLY_SUM_PATH;
  const struct {
    std::string line;  // of the endless list
    std::string output;
    std::string reason;
  } endless[] = {
      {"0  empty", ">/dev/full", "磁盘空间不足"},
      {"0  missing", ">/dev/full", "磁盘空间不足"},
      {"0  empty", ">&-", "错误的文件描述符"},
  };
  for (const auto& c : endless) {
    std::string script = "yes '" + c.line + "' | timeout 20 " + sum + " -c " + c.output;
    ProcessResult run = InShell(script);
    std::string said = "bytally-sum: 写入标准输出失败：" + c.reason + "\n";
    EXPECT_EQ(run.ExitCode, 1) << script << ": " << run.Err.substr(0, 300);
    ASSERT_GE(run.Err.size(), said.size()) << script;
    EXPECT_EQ(run.Err.substr(run.Err.size() - said.size()), said) << script;
  }
  File("SUMS", "0  missing1\n0  missing2\n0  missing3\n");
  ProcessResult finite = InShell(sum + " -c SUMS >/dev/full");
  EXPECT_EQ(finite.ExitCode, 1);
  EXPECT_EQ(finite.Err, "bytally-sum: missing1: 文件不存在\nbytally-sum: 写入标准输出失败：磁盘空间不足\n");
}

// A warning that can't be written to standard error (a full disk) makes the
// exit 1, where the same check with the warning said exits 0.
TEST_F(ListCheckTest, AWarningLostToAFullStandardErrorExitsOne) {
  File("f", "");
  File("l", "0  f\njunk\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-c", "l"}, {"-c", "--warn", "l"}}) {
    ProcessResult said = Here(args);
    EXPECT_EQ(said.ExitCode, 0) << said.Err;
    EXPECT_NE(said.Err, "");
    std::string folder = dir.Path().string();
    ProcessResult lost = RunProcess(BYTALLY_SUM_PATH, args, {}, [folder] {
      (void)::chdir(folder.c_str());
      ::dup2(::open("/dev/full", O_WRONLY), STDERR_FILENO);
    });
    EXPECT_EQ(lost.ExitCode, 1) << args[1];
    EXPECT_EQ(lost.Out, "f: OK\n");
  }
}

}  // namespace
}  // namespace bytally
