#include "cli/sum_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/text_encoding.h"
#include "cli/messages.h"

namespace bytally {
namespace {

using Args = std::vector<std::u16string>;

// What a request asks for, in one comparable line: the files, the report,
// then the flags that are set.
std::string Described(const SumRequest& r) {
  std::string text;
  for (const auto& file : r.Files) text.append("[").append(ToUtf8(file)).append("]");
  if (!r.Report.empty()) text += " report=" + ToUtf8(r.Report);
  for (auto [set, name] : {std::pair{r.Check, "check"},
                           {r.Zero, "zero"},
                           {r.IgnoreMissing, "ignore-missing"},
                           {r.Quiet, "quiet"},
                           {r.Status, "status"},
                           {r.Strict, "strict"},
                           {r.Warn, "warn"},
                           {r.Help, "help"},
                           {r.Version, "version"}}) {
    if (set) text += std::string(" ") + name;
  }
  return text;
}

TEST(ParseSumRequest, ReadsFilesAndOptionsInEveryAcceptedForm) {
  const struct {
    Args args;
    std::string request;
  } cases[] = {
      {{}, "[-]"},
      {{u"a.bin", u"b.hex"}, "[a.bin][b.hex]"},
      {{u"--report", u"r.txt", u"a.bin"}, "[a.bin] report=r.txt"},
      {{u"--report=r.txt", u"a.bin"}, "[a.bin] report=r.txt"},
      {{u"--rep=r.txt", u"a.bin"}, "[a.bin] report=r.txt"},  // a long option shortened to a prefix of its own
      {{u"a.bin", u"--report", u"r.txt"}, "[a.bin] report=r.txt"},
      {{u"--", u"--report", u"-x"}, "[--report][-x]"},
      {{u"-", u"a.bin", u"-"}, "[-][a.bin][-]"},
      {{u"-z", u"a.bin"}, "[a.bin] zero"},
      {{u"--zero"}, "[-] zero"},
      {{u"--help"}, " help"},
      {{u"-h"}, " help"},
      {{u"--version"}, " version"},
      {{u""}, "[]"},
      // The operands of a check are its lists; none is standard input.
      {{u"--check", u"r.txt"}, "[r.txt] check"},
      {{u"-c", u"r.txt"}, "[r.txt] check"},
      {{u"-c"}, "[-] check"},
      {{u"-c", u"-"}, "[-] check"},
      {{u"--check=r.txt"}, "[r.txt] check"},
      {{u"-cSUMS"}, "[SUMS] check"},
      {{u"-cSUMS", u"MORE"}, "[SUMS][MORE] check"},
      {{u"-c", u"A", u"B"}, "[A][B] check"},
      {{u"-wc", u"A"}, "[A] check warn"},
      {{u"-zc", u"A"}, "[A] check zero"},
      {{u"A", u"--check", u"--quiet"}, "[A] check quiet"},
      {{u"-c", u"--status", u"--strict", u"--ignore-missing", u"A"}, "[A] check ignore-missing status strict"},
      {{u"-c", u"--warn", u"A"}, "[A] check warn"},
      {{u"-c", u"--", u"-A"}, "[-A] check"},
      {{u"固件.bin"}, "[固件.bin]"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseSumRequest(c.args);
    ASSERT_TRUE(parsed.Ok()) << testing::PrintToString(c.args) << ": " << ToUtf8(parsed.Failure().Message);
    EXPECT_EQ(Described(parsed.Value()), c.request) << testing::PrintToString(c.args);
  }
}

// Each usage error in both languages, saying what is wrong in the user's words.
TEST(ParseSumRequest, SaysWhatIsWrongWithTheArgumentsInTheUsersLanguage) {
  const struct {
    Args args;
    std::u16string english;
    std::u16string chinese;
  } cases[] = {
      {{u"--bogus"}, u"unknown option --bogus", u"未知选项 --bogus"},
      {{u"--bogus=1"}, u"unknown option --bogus", u"未知选项 --bogus"},
      {{u"-x"}, u"unknown option -x", u"未知选项 -x"},
      {{u"-zx"}, u"unknown option -x", u"未知选项 -x"},
      {{u"--report"}, u"option --report needs a value", u"选项 --report 需要一个值"},
      {{u"a.bin", u"--report"}, u"option --report needs a value", u"选项 --report 需要一个值"},
      {{u"--report", u""}, u"option --report needs a value", u"选项 --report 需要一个值"},
      {{u"--report="}, u"option --report needs a value", u"选项 --report 需要一个值"},
      {{u"--quiet=yes", u"-c"}, u"option --quiet takes no value", u"选项 --quiet 不带值"},
      {{u"--report", u"-", u"-"},
       u"--report needs a file name, not - (name ./- for a file called -)",
       u"--report 需要文件名，不能是 -（名为 - 的文件请写作 ./-）"},
      {{u"--report", u"a.txt", u"--report", u"b.txt", u"x.bin"},
       u"option --report can be given once only",
       u"选项 --report 只能给出一次"},
      {{u"--check", u"r.txt", u"--report", u"s.txt"},
       u"--check cannot be given with --report",
       u"--check 不能与 --report 同时使用"},
      {{u"--quiet", u"a.bin"}, u"option --quiet is meaningful only with --check", u"选项 --quiet 只用于 --check"},
      {{u"-w", u"a.bin"}, u"option --warn is meaningful only with --check", u"选项 --warn 只用于 --check"},
      {{u"--status"}, u"option --status is meaningful only with --check", u"选项 --status 只用于 --check"},
  };
  for (Language language : {Language::English, Language::Chinese}) {
    SetUserLanguage(language);
    for (const auto& c : cases) {
      auto parsed = ParseSumRequest(c.args);
      ASSERT_FALSE(parsed.Ok()) << testing::PrintToString(c.args);
      EXPECT_EQ(ToUtf8(parsed.Failure().Message), ToUtf8(language == Language::English ? c.english : c.chinese));
    }
  }
}

// A message without one of its languages, or with values in one language
// that the other lacks, fails here.
TEST(Messages, SayFillsTheValuesInOrder) {
  SetUserLanguage(Language::English);
  EXPECT_EQ(ToUtf8(Say(messages::kMismatch, {u"126", u"127"})), "sum differs (recorded 126, now 127)");
  SetUserLanguage(Language::Chinese);
  EXPECT_EQ(ToUtf8(Say(messages::kMismatch, {u"126", u"{}"})), "校验和不符（记录 126，现在 {}）");
}

}  // namespace
}  // namespace bytally
