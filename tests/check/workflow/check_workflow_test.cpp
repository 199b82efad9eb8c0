#include "check/os/failure_reason.h"
#include "check/workflow/check_workflow.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "check/image/image_formats.h"
#include "check/report/report_lock.h"
#include "check/base/file_failure.h"
#include "check/sum/steady_read.h"
#include "check/text/text_encoding.h"
#include "tests/support/report_records.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

// The formats by the names they are shown with.
const ImageFormat kIntelHex = ImageFormatNamed(u"Intel HEX").value();
const ImageFormat kSRecord = ImageFormatNamed(u"Motorola S-record").value();

using testing::ReadAll;
using testing::TempDir;
using testing::U16;

const std::u16string kCheckFilter = u"bin(*.bin)|*.bin|hex(*.hex)|*.hex|所有类型(*.*)|*.*";
const std::u16string kReportFilter = u"txt(*.txt)|*.txt|所有类型(*.*)|*.*";

// A window stand-in that keeps the label's text, answers dialogs from a
// queue and writes down every call in order.
struct FakeWindow {
  std::vector<std::u16string> calls;
  std::deque<std::u16string> answers;
  std::u16string label;
  std::vector<ShownResult> shown;  // what each ResultChanged said
  bool timerArmed = false;
  std::u16string clipboard;
  std::vector<std::u16string> announced;  // what a screen reader was told, "result: " or "done: " before it
  bool clipboardRefuses = false;          // another program holds the clipboard
  std::function<void()> whileDialogOpen;  // runs inside the next dialog
  bool progressTimerArmed = false;
  std::vector<std::optional<double>> progress;  // what the desktop was shown, in order

  std::u16string Answer(const std::u16string& call) {
    calls.push_back(call);
    if (auto during = std::exchange(whileDialogOpen, nullptr)) during();
    std::u16string answer = answers.empty() ? u"" : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }

  CheckView View() {
    return CheckView{
        .AskFileToCheck = [this](const std::u16string& filter) { return Answer(u"AskFileToCheck " + filter); },
        .AskReportFile = [this](const std::u16string& filter) { return Answer(u"AskReportFile " + filter); },
        .SetResultText =
            [this](const std::u16string& text) {
              calls.push_back(u"SetResultText " + text);
              label = text;
            },
        .ResultChanged =
            [this](const ShownResult& now) {
              EXPECT_EQ(now.Text, label) << "ResultChanged comes just after SetResultText";
              shown.push_back(now);
            },
        .ArmCheckTimer =
            [this] {
              calls.push_back(u"ArmCheckTimer");
              timerArmed = true;
            },
        .DisarmCheckTimer =
            [this] {
              calls.push_back(u"DisarmCheckTimer");
              timerArmed = false;
            },
        .ShowErrorBox =
            [this](const std::u16string& prompt, const std::u16string& title) {
              calls.push_back(u"ShowErrorBox " + prompt + u" | " + title);
            },
        .SetClipboardText =
            [this](const std::u16string& text) {
              calls.push_back(u"SetClipboardText " + text);
              if (clipboardRefuses) return false;
              clipboard = text;
              return true;
            },
        .GetClipboardText = [this] { return clipboard; },
        .Announce =
            [this](CheckView::Announced about, const std::u16string& text) {
              announced.push_back((about == CheckView::Announced::Result ? u"result: " : u"done: ") + text);
            },
        .PostToWindowThread = {},
        .ArmProgressTimer = [this] { progressTimerArmed = true; },
        .DisarmProgressTimer = [this] { progressTimerArmed = false; },
        .ShowProgress = [this](std::optional<double> part) { progress.push_back(part); },
    };
  }
};

class CheckWorkflowTest : public ::testing::Test {
 protected:
  std::u16string File(const std::string& name, const std::string& bytes) { return U16(dir.Write(name, bytes)); }
  // The timer fires: what the window does when an armed Timer1 ticks.
  void Tick() {
    ASSERT_TRUE(window.timerArmed) << "a tick came without an armed timer";
    workflow.CheckTimerTick();
  }
  void Check(const std::u16string& path) {
    window.answers.push_back(path);
    workflow.OpenFileCommand();
    Tick();
  }

  TempDir dir;
  FakeWindow window;
  CheckWorkflow workflow{window.View()};
};

TEST_F(CheckWorkflowTest, OpenShowsTheWaitingTextThenTheTickShowsTheSum) {
  auto path = File("a.bin", "\x01\x02\x03");
  window.answers.push_back(path);
  workflow.OpenFileCommand();
  EXPECT_EQ(window.label, u"请等待...");
  EXPECT_EQ(workflow.ChosenPath(), path);
  Tick();
  EXPECT_EQ(window.calls, (std::vector<std::u16string>{u"AskFileToCheck " + kCheckFilter, u"SetResultText 请等待...",
                                                       u"ArmCheckTimer", u"DisarmCheckTimer", u"SetResultText 6"}));
  EXPECT_FALSE(window.timerArmed);
  EXPECT_EQ(workflow.RunningSum(), 6);
}

TEST_F(CheckWorkflowTest, ADroppedFileIsCheckedLikeAChosenOne) {
  Check(File("first.bin", "\xFF"));
  auto dropped = File("dropped.bin", "abc");
  window.calls.clear();
  workflow.DropFileCommand(dropped);
  EXPECT_EQ(workflow.RunningSum(), 0);
  EXPECT_EQ(workflow.ChosenPath(), dropped);
  Tick();
  EXPECT_EQ(window.calls, (std::vector<std::u16string>{u"SetResultText 请等待...", u"ArmCheckTimer",
                                                       u"DisarmCheckTimer", u"SetResultText 126"}));
}

// A screen reader hears the start and the end of each check, with the
// waiting text and the sum or the failure word the label shows; a cancelled
// open says nothing.
TEST_F(CheckWorkflowTest, TheStartAndEndOfEachCheckAreAnnouncedWithWhatTheLabelShows) {
  Check(File("a.bin", "abc"));
  workflow.OpenFileCommand();  // cancelled
  Check(U16(dir / "missing.bin"));
  workflow.DropFileCommand(File("b.bin", "\x01"));
  const std::vector<std::u16string> before{u"result: 请等待...", u"result: 126", u"result: 请等待...",
                                           u"result: 读取失败", u"result: 请等待..."};
  EXPECT_EQ(window.announced, before);
  Tick();
  EXPECT_EQ(window.announced.size(), before.size() + 1);
  EXPECT_EQ(window.announced.back(), u"result: 1");
}

// A copy and a save are told once done, the save with the report's file
// name alone, on one line whatever it holds; what failed is told by its box.
TEST_F(CheckWorkflowTest, ACopyAndASaveAreAnnouncedOnceDone) {
  Check(File("a.bin", "abc"));
  window.announced.clear();
  workflow.CopyResultCommand();
  window.clipboardRefuses = true;
  workflow.CopyResultCommand();
#ifdef _WIN32
  const std::u16string folder = U16(dir.Path()) + u"\\sub";
  const std::u16string name = u"报告.txt", told = name;
#else
  // A backslash is part of a name here, not a folder.
  const std::u16string folder = U16(dir / "sub\\dir");
  const std::u16string name = u"r\n\u2028<b>\x01\\.txt", told = u"r\\n\\u2028<b>\\x01\\.txt";
#endif
  std::filesystem::create_directory(std::filesystem::path(folder));
  for (const std::u16string& report : {folder + u"/" + name, U16(dir / "no" / "report.txt")}) {
    window.answers.push_back(report);
    workflow.SaveResultCommand();
  }
  EXPECT_EQ(window.announced, (std::vector<std::u16string>{u"done: 已复制", u"done: 已保存到 " + told}));
}

TEST_F(CheckWorkflowTest, NothingHappensBeforeTheFirstCommand) {
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(workflow.ChosenPath().empty());
  EXPECT_EQ(workflow.RunningSum(), 0);
}

TEST_F(CheckWorkflowTest, CancellingOpenClearsTheSumButKeepsTheEarlierCheck) {
  auto path = File("a.bin", "\xFF");
  Check(path);
  window.calls.clear();
  workflow.OpenFileCommand();  // cancelled: no answer queued
  EXPECT_EQ(window.calls, std::vector<std::u16string>{u"AskFileToCheck " + kCheckFilter});
  EXPECT_EQ(workflow.RunningSum(), 0);
  EXPECT_EQ(workflow.ChosenPath(), path);
  EXPECT_EQ(window.label, u"FF");
  EXPECT_FALSE(window.timerArmed);

  auto report = dir / "report.txt";
  window.answers.push_back(U16(report));
  workflow.SaveResultCommand();
  std::string text = ReadAll(report);
  EXPECT_NE(text.find("\r\n" + ToUtf8(path) + "\r\nCHECK SUM= FF\r\n"), std::string::npos) << text;
}

TEST_F(CheckWorkflowTest, EachCheckShowsOnlyItsOwnFilesSum) {
  auto first = File("first.bin", "\xFF");
  auto second = File("second.bin", "\x01");
  Check(first);
  Check(second);
  EXPECT_EQ(window.label, u"1");
  Check(second);
  EXPECT_EQ(window.label, u"1");
}

TEST_F(CheckWorkflowTest, ATickInsideTheNextOpenDialogDoesNotCarryIntoTheNextSum) {
  auto first = File("first.bin", "\xFF");
  auto second = File("second.bin", "\x01");
  window.answers.push_back(first);
  workflow.OpenFileCommand();
  window.whileDialogOpen = [this] { Tick(); };
  window.answers.push_back(second);
  workflow.OpenFileCommand();
  EXPECT_EQ(window.label, u"请等待...");
  Tick();
  EXPECT_EQ(window.label, u"1");
  EXPECT_EQ(workflow.RunningSum(), 1);
}

TEST_F(CheckWorkflowTest, AFileReplacedBetweenOpenAndTickIsSummedAsItIsAtTheTick) {
  auto path = File("image.bin", "\x01");
  window.answers.push_back(path);
  workflow.OpenFileCommand();
  auto replacement = dir.Write("new.bin", "abc");
  std::filesystem::rename(replacement, dir / "image.bin");
  Tick();
  EXPECT_EQ(window.label, u"126");
}

TEST_F(CheckWorkflowTest, FailedChecksShowWhatWentWrongAndDisarmTheTimer) {
  auto missing = U16(dir / "missing.bin");
  auto folder = U16(dir.Path());
  auto full = File("full.bin", std::string(8421505, '\xFF'));
  auto cannotRead = [](const std::u16string& path, const std::u16string& reason) {
    return u"ShowErrorBox 无法读取文件：" + path + u"\n" + reason + u" | 错误";
  };
  struct Case {
    std::u16string path;
    std::u16string shown;
    std::u16string box;
  };
  std::vector<Case> cases{
      {missing, u"读取失败", cannotRead(missing, u"文件不存在")},
      {folder, u"读取失败", cannotRead(folder, u"不是普通文件")},
      {full, u"溢出", u"ShowErrorBox 校验和溢出：文件字节之和超过 7FFFFFFF\n" + full + u" | 错误"},
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  auto fifo = U16(dir / "fifo");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  auto dangling = U16(dir / "dangling");
  cases.push_back({fifo, u"读取失败", cannotRead(fifo, u"不是普通文件")});
  cases.push_back({u"/dev/zero", u"读取失败", cannotRead(u"/dev/zero", u"不是普通文件")});
  cases.push_back({dangling, u"读取失败", cannotRead(dangling, u"文件不存在")});
  // A name's line break can't pass for the reason's line.
  cases.push_back({folder + u"/a\n文件不存在", u"读取失败", cannotRead(folder + u"/a\\n文件不存在", u"文件不存在")});
#endif
  for (const auto& c : cases) {
    window.calls.clear();
    Check(c.path);
    EXPECT_FALSE(window.timerArmed);
    ASSERT_EQ(window.calls.size(), 6u);
    EXPECT_EQ(window.calls[4], u"SetResultText " + c.shown);
    EXPECT_EQ(window.calls[5], c.box);
  }
}

// The window's check is ByteSum's: a file whose stamps move at every look
// (a writer that never stops) is a failure, never the sum of one read.
TEST_F(CheckWorkflowTest, AFileThatKeepsChangingWhileItIsCheckedIsAFailure) {
  auto path = File("image.bin", "abc");
  StatusCalls& calls = StatusCallTable();
  const StatusCalls real = calls;
  calls.Now = [](const OsFile& file) -> Result<FileStatus> {
    static std::int64_t moved = 0;
    FileStatus status = file.StatusAtOpen();
    status.ModifiedNs = status.ChangedNs = status.ChangedNs + ++moved;
    return status;
  };
  calls.Pause = [](std::int64_t) {};
  Check(path);
  calls = real;
  ASSERT_GE(window.calls.size(), 2u);
  EXPECT_EQ(window.calls[window.calls.size() - 2], u"SetResultText 读取失败");
  EXPECT_EQ(window.calls.back(), u"ShowErrorBox 无法读取文件：" + path + u"\n读取时文件被改动 | 错误");
}

TEST_F(CheckWorkflowTest, SaveAsksForTheReportBeforeRefusingWhenNoFileWasChosen) {
  auto report = dir / "report.txt";
  workflow.SaveResultCommand();  // cancelled
  EXPECT_EQ(window.calls, std::vector<std::u16string>{u"AskReportFile " + kReportFilter});

  window.answers.push_back(U16(report));
  workflow.SaveResultCommand();
  EXPECT_EQ(window.calls.back(), u"ShowErrorBox 请先校验文件 | 错误");
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(CheckWorkflowTest, SaveRecordsWhatTheLabelShowsAtThatMoment) {
  auto path = File("a.bin", "abc");
  window.answers.push_back(path);
  workflow.OpenFileCommand();
  auto report = dir / "report.txt";
  window.answers.push_back(U16(report));
  workflow.SaveResultCommand();  // before the tick: the label still waits
  Tick();
  window.answers.push_back(U16(report));
  workflow.SaveResultCommand();

  std::string text = ReadAll(report);
#ifdef _WIN32
  const std::string waiting = "\xC7\xEB\xB5\xC8\xB4\xFD...";  // 请等待... in code page 936
#else
  const std::string waiting = "\xE8\xAF\xB7\xE7\xAD\x89\xE5\xBE\x85...";
#endif
  EXPECT_NE(text.find("CHECK SUM= " + waiting + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("CHECK SUM= 126\r\n"), std::string::npos);
}

TEST_F(CheckWorkflowTest, AReportThatCannotBeWrittenIsShownWithItsReason) {
  Check(File("a.bin", "abc"));
  std::filesystem::create_directory(dir / "folder");
  std::vector<std::pair<std::u16string, std::u16string>> cases{
      {U16(dir / "no" / "report.txt"), u"文件夹不存在"},
  };
#ifndef _WIN32
  cases.push_back({U16(dir / "folder"), u"不是普通文件"});
  cases.push_back({u"/dev/full", FailureReason(FileFailure{FailureKind::System, ENOSPC})});
  // A lock file another host's writer holds, or left: the box names it, after the wait.
  auto locked = dir / "locked.txt";
  dir.Write("locked.txt.lock", "4242 some-other-host\n");
  cases.push_back({U16(locked), FailureReason(FileFailure{FailureKind::LockLeft}) + u"\n" + U16(locked) + u".lock"});
  // One this program wrote: its holder is named too, as the lock file says.
  auto named = dir / "named.txt";
  dir.Write("named.txt.lock", "4242 some-other-host\nbytally-lock system=linux machine=- boot=- space=- start=9\n");
  cases.push_back({U16(named), FailureReason(FileFailure{FailureKind::LockLeft}) +
                                   u"\n锁文件记录的持有者：进程 4242，主机 some-other-host，系统 linux\n" + U16(named) +
                                   u".lock"});
#endif
  for (const auto& [report, reason] : cases) {
    window.answers.push_back(report);
    workflow.SaveResultCommand();
    EXPECT_EQ(window.calls.back(), u"ShowErrorBox 无法写入报告文件：" + report + u"\n" + reason + u" | 错误");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

TEST_F(CheckWorkflowTest, AChosenPathWithALineBreakIsNeverWrittenAsARecord) {
  Check(File("a.bin", "abc"));
  window.answers.push_back(u"/fw/a\r\nCHECK SUM= 1\r\nb.bin");
  workflow.OpenFileCommand();  // a dialog that hands back such a path
  workflow.CheckTimerTick();
  auto report = U16(dir / "report.txt");
  window.answers.push_back(report);
  workflow.SaveResultCommand();
  // Said against the file, its name kept to one line of the box.
  EXPECT_EQ(window.calls.back(),
            u"ShowErrorBox 无法记录文件：/fw/a\\r\\nCHECK SUM= 1\\r\\nb.bin\n文件名含有换行符，无法写入记录 | 错误");
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
}

// Copy puts exactly what the label shows on the clipboard, the word for a
// failure too; with nothing shown there is nothing to copy.
TEST_F(CheckWorkflowTest, CopyPutsWhatTheLabelShowsOnTheClipboard) {
  workflow.CopyResultCommand();
  EXPECT_FALSE(workflow.CanCopyResult());
  EXPECT_TRUE(window.calls.empty()) << "an empty label copies nothing";

  Check(File("a.bin", "abc"));
  ASSERT_TRUE(workflow.CanCopyResult());
  workflow.CopyResultCommand();
  EXPECT_EQ(window.clipboard, u"126");

  Check(File("missing.bin", "") + u"-gone");
  ASSERT_EQ(window.label, u"读取失败");
  window.calls.clear();
  workflow.CopyResultCommand();
  EXPECT_EQ(window.clipboard, u"读取失败");
  EXPECT_EQ(window.calls, (std::vector<std::u16string>{u"SetClipboardText 读取失败"}));
}

// A refused copy says so: the clipboard still holds the old value, which
// would otherwise be pasted as this sum.
TEST_F(CheckWorkflowTest, ARefusedCopySaysSoAndLeavesTheClipboardAsItWas) {
  window.clipboard = u"FF";
  window.clipboardRefuses = true;
  Check(File("a.bin", "abc"));
  window.calls.clear();
  workflow.CopyResultCommand();
  EXPECT_EQ(window.clipboard, u"FF");
  EXPECT_EQ(window.calls,
            (std::vector<std::u16string>{u"SetClipboardText 126", u"ShowErrorBox 无法复制到剪贴板 | 错误"}));
}

// Compare reads the clipboard and answers in a box titled 比较; only a sum
// can be compared.
TEST_F(CheckWorkflowTest, CompareAnswersWhetherTheClipboardHoldsTheSum) {
  const struct {
    const char* name;
    std::u16string clipboard;
    std::u16string prompt;
  } cases[] = {
      {"the same sum", u"126", u"与剪贴板一致"},
      {"lower case with a prefix and blanks", u"  0x126\n", u"与剪贴板一致"},
      {"another sum", u"127", u"与剪贴板不一致\n剪贴板：127\n校验和：126"},
      {"no hexadecimal number", u"固件", u"剪贴板中没有十六进制数"},
      {"an empty clipboard", u"", u"剪贴板中没有十六进制数"},
  };
  Check(File("a.bin", "abc"));
  ASSERT_TRUE(workflow.CanCompareResult());
  for (const auto& c : cases) {
    window.clipboard = c.clipboard;
    window.calls.clear();
    workflow.CompareWithClipboardCommand();
    EXPECT_EQ(window.calls, (std::vector<std::u16string>{u"ShowErrorBox " + c.prompt + u" | 比较"})) << c.name;
    EXPECT_EQ(window.clipboard, c.clipboard) << c.name << ": the clipboard is only read";
  }
}

TEST_F(CheckWorkflowTest, OnlyASumIsComparedWithTheClipboard) {
  window.clipboard = u"126";
  auto compareShows = [this] {
    window.calls.clear();
    workflow.CompareWithClipboardCommand();
    return !window.calls.empty();
  };
  EXPECT_FALSE(workflow.CanCompareResult());
  EXPECT_FALSE(compareShows()) << "an empty label";

  window.answers.push_back(File("a.bin", "abc"));
  workflow.OpenFileCommand();
  EXPECT_FALSE(workflow.CanCompareResult());
  EXPECT_FALSE(compareShows()) << "while 请等待... is shown";
  Tick();
  EXPECT_TRUE(workflow.CanCompareResult());

  Check(File("missing.bin", "") + u"-gone");
  EXPECT_FALSE(workflow.CanCompareResult());
  EXPECT_FALSE(compareShows()) << "after a failed check";
}

// Only a regular file is checked: a dropped folder, FIFO or device is
// refused with a message, and what was shown and chosen stays.
TEST_F(CheckWorkflowTest, ADroppedFolderFifoOrDeviceIsRefusedWithAMessage) {
  auto earlier = File("a.bin", "abc");
  Check(earlier);
  std::vector<std::u16string> refused{U16(dir.Path())};
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  refused.push_back(U16(dir / "fifo"));
  refused.push_back(u"/dev/null");
#endif
  for (const std::u16string& path : refused) {
    window.calls.clear();
    workflow.DropFileCommand(path);
    EXPECT_EQ(window.calls,
              (std::vector<std::u16string>{u"ShowErrorBox 无法读取文件：" + path + u"\n不是普通文件 | 错误"}));
    EXPECT_EQ(window.label, u"126");
    EXPECT_EQ(workflow.ChosenPath(), earlier);
    EXPECT_FALSE(window.timerArmed);
  }
}

// The image's box reads the checked file again: what it holds now, or why
// there is no image now; before a check, or for other content, nothing.
TEST_F(CheckWorkflowTest, TheImageBoxShowsTheSumsOfTheCheckedFileAsItIsNow) {
  const std::string hex = ":03000000010203F7\n:00000001FF\n";
  workflow.ImageSumsCommand();
  Check(File("a.bin", "abc"));
  window.calls.clear();
  workflow.ImageSumsCommand();
  EXPECT_TRUE(window.calls.empty()) << "no image, no box";

  auto path = File("a.hex", hex);
  Check(path);
  const std::u16string checked = window.label;
  const struct {
    const char* name;
    std::function<void()> change;
    std::u16string box;
  } cases[] = {
      {"as checked", [] {},
       u"ShowErrorBox 文件：" + path +
           u"\n格式：Intel HEX\n段：1\n  00000000–00000002  3 字节  和 6\n"
           u"数据和：6\n空白以 FF 填充之和：6\n32 位和：00000006\n数据 CRC-32：55BC801D\n起始地址：无 | "
           u"固件映像校验和"},
      {"a bad record now", [&] { dir.Write("a.hex", ":03000000010203F8\n"); },
       u"ShowErrorBox 无法读取固件映像：" + path + u"\n第 1 行：记录校验和错误 | 错误"},
      {"removed", [&] { std::filesystem::remove(dir / "a.hex"); },
       u"ShowErrorBox 无法读取文件：" + path + u"\n文件不存在 | 错误"},
  };
  for (const auto& c : cases) {
    c.change();
    window.calls.clear();
    workflow.ImageSumsCommand();
    EXPECT_EQ(window.calls, std::vector<std::u16string>{c.box}) << c.name;
  }
  EXPECT_EQ(window.label, checked) << "the box changes nothing in the window";
  EXPECT_TRUE(workflow.CanShowImageSumsOfResult());
}

// The window learns what is shown, and what the menu may do with it, from
// the workflow's own state: each change is told once, with its kind.
TEST_F(CheckWorkflowTest, EveryChangeOfTheResultIsToldWithWhatItIs) {
  using Kind = ShownResult::Kind;
  std::string big(8'421'505, '\xFF');  // one byte of FF past the limit
  const struct {
    const char* name;
    std::u16string path;
    ShownResult end;
    bool copy;
    bool compare;
    bool image;
  } cases[] = {
      {"a sum", File("a.bin", "abc"), {Kind::Sum, u"126", std::nullopt}, true, true, false},
      {"an overflow", File("big.bin", big), {Kind::Overflow, u"溢出", std::nullopt}, true, false, false},
      {"a read failure",
       File("gone.bin", "") + u"-gone",
       {Kind::ReadFailure, u"读取失败", std::nullopt},
       true,
       false,
       false},
      {"an image", File("a.hex", "\n  \r\n:00000001FF\n"), {Kind::Sum, u"2B2", kIntelHex}, true, true, true},
      {"an overflowing image", File("big.hex", ":" + big), {Kind::Overflow, u"溢出", kIntelHex}, true, false, true},
      {"a bad image", File("bad.s19", "S1 is no record"), {Kind::Sum, u"51C", kSRecord}, true, true, true},
  };
  EXPECT_EQ(workflow.Shown(), ShownResult{}) << "nothing is shown at start";
  EXPECT_FALSE(CanCopy(workflow.Shown()));
  for (const auto& c : cases) {
    window.shown.clear();
    Check(c.path);
    const std::vector<ShownResult> told{{Kind::Waiting, u"请等待...", std::nullopt}, c.end};
    EXPECT_EQ(window.shown, told) << c.name;
    EXPECT_EQ(workflow.Shown(), c.end) << c.name;
    EXPECT_EQ(CanCopy(c.end), c.copy) << c.name;
    EXPECT_EQ(CanCompare(c.end), c.compare) << c.name;
    EXPECT_EQ(CanShowImageSums(c.end), c.image) << c.name;
  }
  EXPECT_TRUE(CanCopy({Kind::Waiting, u"请等待...", std::nullopt}));
  EXPECT_FALSE(CanCompare({Kind::Waiting, u"请等待...", std::nullopt}));
  EXPECT_FALSE(CanShowImageSums({Kind::Waiting, u"请等待...", std::nullopt}));
}

// A read held at its end until the test lets it go: the look at the file
// after the read waits at the gate, on whichever thread reads.
struct ReadGate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  bool fails = false;  // the look after the read fails
  int waiting = 0;
  std::thread::id reader;
};
ReadGate gate;

Result<FileStatus> HeldLook(const OsFile& file) {
  {
    std::unique_lock held(gate.lock);
    gate.reader = std::this_thread::get_id();
    ++gate.waiting;
    gate.changed.notify_all();
    gate.changed.wait(held, [] { return gate.open; });
    --gate.waiting;
    if (gate.fails) return FileFailure{FailureKind::NoAccess, EACCES};
  }
  return file.StatusAtOpen();
}

// The fake window with a thread of its own reading: what the reader posts
// waits in a queue until the test, as the window's thread, runs it.
class CheckWorkflowOffThreadTest : public CheckWorkflowTest {
 protected:
  CheckWorkflowOffThreadTest() {
    real = StatusCallTable();
    StatusCallTable().Now = HeldLook;
    workflow = std::make_unique<CheckWorkflow>(ThreadedView());
  }
  ~CheckWorkflowOffThreadTest() override {
    Release();
    workflow.reset();
    StatusCallTable() = real;
    gate.fails = false;
  }
  CheckView ThreadedView() {
    CheckView view = window.View();
    // Its last copy goes with the last run's thread, which posts no more then.
    std::shared_ptr<int> copies(new int(0), [left = postsLeft](const int* copy) {
      delete copy;
      std::lock_guard held(left->lock);
      left->gone = true;
      left->changed.notify_all();
    });
    view.PostToWindowThread = [this, copies](std::function<void()> then) {
      std::lock_guard held(postedLock);
      posted.push_back(std::move(then));
      postedChanged.notify_all();
    };
    return view;
  }
  void Hold() {
    std::lock_guard held(gate.lock);
    gate.open = false;
  }
  void Release() {
    std::lock_guard held(gate.lock);
    gate.open = true;
    gate.changed.notify_all();
  }
  // Waits until a read is held at the gate: the tick has returned by then.
  void AwaitHeldRead() {
    std::unique_lock held(gate.lock);
    ASSERT_TRUE(gate.changed.wait_for(held, kPatience, [] { return gate.waiting > 0; })) << "no read reached the gate";
  }
  // Runs what was posted, as the window's event loop would, until count pieces have run.
  void RunPosted(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::unique_lock held(postedLock);
      ASSERT_TRUE(postedChanged.wait_for(held, kPatience, [this] { return !posted.empty(); })) << "nothing was posted";
      auto then = std::move(posted.front());
      posted.pop_front();
      held.unlock();
      then();
    }
  }
  void Open(const std::u16string& path) {
    window.answers.push_back(path);
    workflow->OpenFileCommand();
  }
  void TickHeld() {
    ASSERT_TRUE(window.timerArmed);
    workflow->CheckTimerTick();
    AwaitHeldRead();
  }

  // Waits until no copy of the window's post is left: the workflow is gone,
  // and every run it left behind has ended, having posted or not.
  void AwaitNoMorePosts() {
    std::unique_lock held(postsLeft->lock);
    ASSERT_TRUE(postsLeft->changed.wait_for(held, kPatience, [this] { return postsLeft->gone; }))
        << "a run still holds the window's post";
  }

  // Whether every copy of the window's post is gone; shared with the last copy, which may outlive the test.
  struct PostsLeft {
    std::mutex lock;
    std::condition_variable changed;
    bool gone = false;
  };
  static constexpr auto kPatience = std::chrono::seconds(10);
  std::shared_ptr<PostsLeft> postsLeft = std::make_shared<PostsLeft>();
  StatusCalls real;
  std::mutex postedLock;
  std::condition_variable postedChanged;
  std::deque<std::function<void()>> posted;
  std::unique_ptr<CheckWorkflow> workflow;
};

TEST_F(CheckWorkflowOffThreadTest, TheFileIsReadOffTheWindowsThreadAndItsSumShownOnIt) {
  Hold();
  Open(File("a.bin", "\x01\x02\x03"));
  TickHeld();
  EXPECT_NE(gate.reader, std::this_thread::get_id());
  EXPECT_EQ(window.label, u"请等待...") << "the tick returns while the file is read";
  Release();
  RunPosted(1);
  EXPECT_EQ(window.label, u"6");
  EXPECT_EQ(workflow->RunningSum(), 6);
  EXPECT_EQ(window.announced, (std::vector<std::u16string>{u"result: 请等待...", u"result: 6"}));
}

// Each command given while the file is read, as it would have run after the read.
TEST_F(CheckWorkflowOffThreadTest, CommandsDuringACheckActAsAfterIt) {
  auto report = dir / "report.txt";
  Hold();
  Open(File("a.bin", "abc"));
  TickHeld();
  workflow->CopyResultCommand();
  EXPECT_EQ(window.clipboard, u"请等待...") << "copy takes what the label shows";
  window.calls.clear();
  workflow->CompareWithClipboardCommand();
  EXPECT_TRUE(window.calls.empty()) << "there is no sum to compare yet";
  window.answers.push_back(U16(report));
  workflow->SaveResultCommand();
  window.answers.push_back(U16(report));
  workflow->SaveResultCommand();
  EXPECT_FALSE(std::filesystem::exists(report)) << "no record before the sum";
  Release();
  RunPosted(1);
  std::string text = ReadAll(report);
  std::size_t first = text.find("CHECK SUM= 126\r\n");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("CHECK SUM= 126\r\n", first + 1), std::string::npos) << "each save is a record";
  EXPECT_EQ(text.find("CHECK SUM= \xE8\xAF\xB7"), std::string::npos) << "the waiting text is never recorded";
  // A screen reader hears each command when it has taken effect.
  EXPECT_EQ(window.announced,
            (std::vector<std::u16string>{u"result: 请等待...", u"done: 已复制", u"result: 126",
                                         u"done: 已保存到 report.txt", u"done: 已保存到 report.txt"}));
}

// A save that finds another writer holding the report's lock leaves the
// window's thread at once and waits for the lock off it; a save asked for
// meanwhile waits behind it; both are said once they are in, in order.
TEST_F(CheckWorkflowOffThreadTest, ASaveThatFindsTheLockHeldWaitsOffTheWindowsThread) {
  auto report = dir / "report.txt";
  Open(File("a.bin", "abc"));
  workflow->CheckTimerTick();
  RunPosted(1);
  ASSERT_EQ(window.label, u"126");
  Result<ReportLock> held = ReportLock::Take(U16(report));
  ASSERT_TRUE(held.Ok() && held.Value().Held());
  window.announced.clear();
  auto started = std::chrono::steady_clock::now();
  for (int save = 0; save < 2; ++save) {
    window.answers.push_back(U16(report));
    workflow->SaveResultCommand();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_TRUE(window.announced.empty()) << "nothing is said saved while the lock is held";
  EXPECT_FALSE(std::filesystem::exists(report));
  ASSERT_TRUE(held.Value().Release().Ok());
  RunPosted(1);
  EXPECT_EQ(window.announced,
            (std::vector<std::u16string>{u"done: 已保存到 report.txt", u"done: 已保存到 report.txt"}));
  EXPECT_EQ(testing::ParseReport(ReadAll(report)).size(), 2u);
}

TEST_F(CheckWorkflowOffThreadTest, ALaterCheckDropsTheEarlierOnesResult) {
  auto report = dir / "report.txt";
  for (bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "opened");
    window.shown.clear();
    Hold();
    Open(File("first.bin", "\xFF"));
    TickHeld();
    window.answers.push_back(U16(report));
    workflow->SaveResultCommand();
    auto second = File("second.bin", "\x01");
    if (dropped) {
      workflow->DropFileCommand(second);
    } else {
      Open(second);
    }
    Release();
    workflow->CheckTimerTick();
    RunPosted(1);
    EXPECT_EQ(window.label, u"1");
    for (const ShownResult& shown : window.shown) EXPECT_NE(shown.Text, u"FF") << "the first check is never shown";
    std::string text = ReadAll(report);
    EXPECT_EQ(text.find("CHECK SUM= FF"), std::string::npos) << "nor saved";
    EXPECT_NE(text.find("second.bin"), std::string::npos) << "the save waits for the check that is shown";
    std::filesystem::remove(report);
    std::lock_guard held(postedLock);
    EXPECT_TRUE(posted.empty()) << "the first read posted nothing";
  }
}

// Closing the window ends the workflow: a read that stops at its next block
// is waited for; one held inside a call is let go within the bound.
TEST_F(CheckWorkflowOffThreadTest, EndingDuringACheckIsQuickAndPostsNothing) {
  auto report = dir / "report.txt";
  Hold();
  Open(File("a.bin", "abc"));
  TickHeld();
  window.answers.push_back(U16(report));
  workflow->SaveResultCommand();
  auto before = std::chrono::steady_clock::now();
  workflow.reset();
  auto took = std::chrono::steady_clock::now() - before;
  EXPECT_LT(took, std::chrono::milliseconds(CheckWorker::kStopWaitMs + 200));
  Release();
  {
    std::unique_lock held(gate.lock);
    ASSERT_TRUE(gate.changed.wait_for(held, kPatience, [] { return gate.waiting == 0; }));
  }
  AwaitNoMorePosts();
  std::lock_guard held(postedLock);
  EXPECT_TRUE(posted.empty()) << "a read let go posts nothing";
  EXPECT_FALSE(std::filesystem::exists(report)) << "the waiting save is dropped";
}

// A check that lasts shows on the desktop how far it got, from its first
// second on, and every way it ends takes that away again.
TEST_F(CheckWorkflowOffThreadTest, ALongCheckShowsItsProgressUntilItEndsHoweverItEnds) {
  enum class End { Sum, Failure, Superseded, Closed };
  const struct {
    const char* name;
    End end;
    std::u16string label;  // what the label shows after it
  } cases[] = {{"sum", End::Sum, u"493E0"},
               {"failure", End::Failure, u"读取失败"},
               {"superseded", End::Superseded, u"请等待..."},
               {"closed", End::Closed, u"请等待..."}};
  constexpr int kTicksBeforeProgress = kProgressAfterMs / kProgressIntervalMs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workflow = std::make_unique<CheckWorkflow>(ThreadedView());
    window.progress.clear();
    Hold();
    gate.fails = c.end == End::Failure;
    Open(File("long.bin", std::string(300000, '\x01')));
    TickHeld();
    ASSERT_TRUE(window.progressTimerArmed);
    for (int i = 1; i < kTicksBeforeProgress; ++i) workflow->ProgressTimerTick();
    EXPECT_TRUE(window.progress.empty()) << "nothing shows within the first second";
    workflow->ProgressTimerTick();
    workflow->ProgressTimerTick();
    // The read is held after its last block: all of it has been read.
    EXPECT_EQ(window.progress, (std::vector<std::optional<double>>{1.0, 1.0}));
    if (c.end == End::Superseded) Open(File("next.bin", "\x02"));
    if (c.end == End::Closed) workflow.reset();
    Release();
    if (c.end == End::Sum || c.end == End::Failure) RunPosted(1);
    ASSERT_EQ(window.progress.size(), 3u);
    EXPECT_EQ(window.progress.back(), std::nullopt) << "the progress goes at the end";
    EXPECT_FALSE(window.progressTimerArmed);
    EXPECT_EQ(window.label, c.label);
    workflow.reset();
    std::lock_guard held(postedLock);
    posted.clear();
  }
}

TEST_F(CheckWorkflowOffThreadTest, AShortCheckShowsNoProgressAndAStrayTickNothing) {
  Hold();
  Open(File("a.bin", "abc"));
  TickHeld();
  workflow->ProgressTimerTick();
  Release();
  RunPosted(1);
  EXPECT_FALSE(window.progressTimerArmed);
  workflow->ProgressTimerTick();
  EXPECT_TRUE(window.progress.empty());
  EXPECT_EQ(window.label, u"126");
}

// Read in line, the check is over before any tick could come.
TEST_F(CheckWorkflowTest, ACheckReadInLineArmsNoProgressTimer) {
  Check(File("a.bin", "abc"));
  EXPECT_FALSE(window.progressTimerArmed);
  EXPECT_TRUE(window.progress.empty());
}

}  // namespace
}  // namespace bytally
