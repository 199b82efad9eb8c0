#include "check/check_workflow.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "check/file_failure.h"
#include "check/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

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
  bool timerArmed = false;
  std::function<void()> whileDialogOpen;  // runs inside the next dialog

  std::u16string Answer(const std::u16string& call) {
    calls.push_back(call);
    if (auto during = std::exchange(whileDialogOpen, nullptr)) during();
    std::u16string answer = answers.empty() ? u"" : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }

  CheckView View() {
    return CheckView{
        [this](const std::u16string& filter) { return Answer(u"AskFileToCheck " + filter); },
        [this](const std::u16string& filter) { return Answer(u"AskReportFile " + filter); },
        [this](const std::u16string& text) {
          calls.push_back(u"SetResultText " + text);
          label = text;
        },
        [this] { return label; },
        [this] {
          calls.push_back(u"ArmCheckTimer");
          timerArmed = true;
        },
        [this] {
          calls.push_back(u"DisarmCheckTimer");
          timerArmed = false;
        },
        [this](const std::u16string& prompt, const std::u16string& title) {
          calls.push_back(u"ShowErrorBox " + prompt + u" | " + title);
        },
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
  window.label = u"7FFFFFFF";
  window.answers.push_back(U16(report));
  workflow.SaveResultCommand();

  std::string text = ReadAll(report);
#ifdef _WIN32
  const std::string waiting = "\xC7\xEB\xB5\xC8\xB4\xFD...";  // 请等待... in code page 936
#else
  const std::string waiting = "\xE8\xAF\xB7\xE7\xAD\x89\xE5\xBE\x85...";
#endif
  EXPECT_NE(text.find("CHECK SUM= " + waiting + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("CHECK SUM= 7FFFFFFF\r\n"), std::string::npos);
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
  EXPECT_EQ(window.calls.back(),
            u"ShowErrorBox 无法写入报告文件：" + report + u"\n文件名含有换行符，无法写入记录 | 错误");
  EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
}

}  // namespace
}  // namespace bytally
