// bytally-sum -c on lists of its own sum lines, with the check options of
// the common checksum tools, run as a process in a folder of real files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/bytally_sum_run.h"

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
};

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
  const struct {
    std::vector<std::string> options;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {{},
       1,
       "ok.bin: OK\nchanged.bin: FAILED\nmissing.bin: FAILED\n",
       mismatch + missing + "bytally-sum: SUMS: 已校验 3 个文件，2 个失败，1 行格式不正确\n"},
      {{"--quiet"},
       1,
       "changed.bin: FAILED\nmissing.bin: FAILED\n",
       mismatch + missing + "bytally-sum: SUMS: 已校验 3 个文件，2 个失败，1 行格式不正确\n"},
      {{"--status"}, 1, "", ""},
      {{"--ignore-missing"},
       1,
       "ok.bin: OK\nchanged.bin: FAILED\n",
       mismatch + "bytally-sum: SUMS: 已校验 2 个文件，1 个失败，1 行格式不正确\n"},
      {{"--warn"},
       1,
       "ok.bin: OK\nchanged.bin: FAILED\nmissing.bin: FAILED\n",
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
            "bytally-sum: -:1: 不是完整的检查记录\n"
            "bytally-sum: -: 没有检查记录\n");
  EXPECT_EQ(Here({"-cB"}).Out, "b.bin: OK\n") << "a list bundled with its option";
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

}  // namespace
}  // namespace bytally
