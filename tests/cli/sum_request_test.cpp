/*
 * Tests how command-line arguments become a SumRequest, and how the user's messages are worded in
 * English and Chinese. Accepted arguments go through ParseSumRequest, and the result is flattened
 * to one string, either by Described or by TagOf for the sum's definition, so that a table row can
 * hold the whole expectation. Refused arguments are compared by the exact failure message in both
 * languages. The last tests call Say directly to check how values are filled in and how counted
 * texts choose singular or plural. The user language is shared state that outlasts a test, so each
 * test that checks wording sets it first.
 */
#include "cli/sum_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/text/text_encoding.h"
#include "cli/messages.h"

namespace bytally {
namespace {

using Args = std::vector<std::u16string>;

// What a request asks for, in one comparable line: the files, the report,
// then the flags that are set.
std::string Described(const SumRequest& r) {
  // The sum's definition is not part of this text. A row whose options change it would look the
  // same here, which is why those options have a table of their own, compared by tag.
  std::string text;
  // The brackets keep an empty name visible: one operand "" gives "[]", while a request with no
  // files, as for --help, gives nothing at all.
  for (const auto& file : r.Files) text.append("[").append(ToUtf8(file)).append("]");
  // An empty Report stands for no report. The two cannot be confused, as the parser refuses an
  // empty value for --report.
  if (!r.Report.empty()) text += " report=" + ToUtf8(r.Report);
  // Only the first element spells std::pair: the list's element type is deduced from it, and the
  // bare braces after it are converted to that type. Flags are written in this table's order, not
  // in the order of the arguments, so "-bz" is described as " zero binary". Moving a row here
  // changes the expected strings below.
  for (auto [set, name] : {std::pair{r.Check, "check"},
                           {r.Zero, "zero"},
                           {r.Binary, "binary"},
                           {r.Tag, "tag"},
                           {r.NoNames, "no-names"},
                           {r.IgnoreMissing, "ignore-missing"},
                           {r.Quiet, "quiet"},
                           {r.Status, "status"},
                           {r.Strict, "strict"},
                           {r.Warn, "warn"},
                           {r.Help, "help"},
                           {r.Version, "version"}}) {
    // The space goes before each word, so a request without files starts with one, as in " help".
    if (set) text += std::string(" ") + name;
  }
  // 0 means that no count was given. It cannot hide a count the user asked for, since
  // --num-threads=0 is a usage error.
  if (r.Threads != 0) text += " threads=" + std::to_string(r.Threads);
  return text;
}

// Options and operands may come in any order until "--", after which even "--report" is a file
// name. Without operands the request reads "-", when checking too, but --help and --version leave
// the files empty. Where options override each other the last one counts: in "-c --status -w
// --quiet A" the -w clears status, which leaves "[A] check quiet warn".
TEST(ParseSumRequest, ReadsFilesAndOptionsInEveryAcceptedForm) {
  // The expected text must list its words in the order Described writes them, whatever order the
  // arguments have.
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
      {{u"-c", u"A", u"B"}, "[A][B] check"},
      // -c is a flag, as in coreutils: however it is bundled, the lists are operands.
      {{u"-wc", u"A"}, "[A] check warn"},
      {{u"-cw", u"A"}, "[A] check warn"},
      {{u"-c", u"-w", u"A"}, "[A] check warn"},
      {{u"A", u"-cw"}, "[A] check warn"},
      {{u"--check", u"-w", u"A"}, "[A] check warn"},
      // sha256sum's modes are taken when summing, the last one given winning; -b marks names with "*".
      {{u"-b", u"a.bin"}, "[a.bin] binary"},
      {{u"--binary", u"a.bin"}, "[a.bin] binary"},
      {{u"-t", u"a.bin"}, "[a.bin]"},
      {{u"--text", u"a.bin"}, "[a.bin]"},
      {{u"-bt", u"a.bin"}, "[a.bin]"},
      {{u"-tb", u"a.bin"}, "[a.bin] binary"},
      {{u"-bz", u"a.bin"}, "[a.bin] zero binary"},
      {{u"--tag", u"a.bin"}, "[a.bin] tag"},
      {{u"--tag", u"-b", u"a.bin"}, "[a.bin] binary tag"},
      {{u"-t", u"-b", u"--tag", u"a.bin"}, "[a.bin] binary tag"},
      {{u"--no-names", u"a.bin"}, "[a.bin] no-names"},
      {{u"--no", u"a.bin"}, "[a.bin] no-names"},
      {{u"--num-threads=4", u"a.bin"}, "[a.bin] threads=4"},
      {{u"--num-threads", u"1", u"a.bin"}, "[a.bin] threads=1"},
      {{u"--num=2", u"-c", u"A"}, "[A] check threads=2"},
      {{u"--stat", u"-c"}, "[-] check status"},  // a prefix of one long option alone
      {{u"-zc", u"A"}, "[A] check zero"},
      {{u"A", u"--check", u"--quiet"}, "[A] check quiet"},
      {{u"-c", u"--status", u"--strict", u"--ignore-missing", u"A"}, "[A] check ignore-missing status strict"},
      {{u"-c", u"--warn", u"A"}, "[A] check warn"},
      // --status and --warn: the last one given wins.
      {{u"-c", u"--status", u"--warn", u"A"}, "[A] check warn"},
      {{u"-c", u"-w", u"--status", u"A"}, "[A] check status"},
      {{u"-c", u"--status", u"-w", u"--quiet", u"A"}, "[A] check quiet warn"},
      {{u"-c", u"--", u"-A"}, "[-A] check"},
      {{u"固件.bin"}, "[固件.bin]"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseSumRequest(c.args);
    // ASSERT ends the test here, so Value() below is asked only of a parse that succeeded. The
    // streamed text is evaluated only on failure, so Failure() is likewise asked only of a parse
    // that failed.
    ASSERT_TRUE(parsed.Ok()) << testing::PrintToString(c.args) << ": " << ToUtf8(parsed.Failure().Message);
    EXPECT_EQ(Described(parsed.Value()), c.request) << testing::PrintToString(c.args);
  }
}

// Each usage error in both languages, saying what is wrong in the user's words.
// The definition options read into, as its tag names it: hex with or
// without 0x, names in any case, --range and --exclude joined.
TEST(ParseSumRequest, ReadsTheDefinitionOfTheSum) {
  // Ranges that touch become one: 0800-08FF and 0900-09FF give 00000800-000009FF. The excluded
  // 10-1F and 0-3 do not touch, so both stay, sorted by address rather than as given. The tag's
  // parts have a fixed order too, with BASE first although --base came after --exclude. CRC
  // parameters equal to a preset's take the preset's name. With xorout 1 instead of 0 the same
  // width and polynomial match none, and the tag spells the parameters out.
  const struct {
    Args args;
    std::string tag;
  } cases[] = {
      {{u"a.bin"}, "BYTALLY"},
      {{u"--fill=0xff", u"a.hex"}, "IMAGE/FILL-FF"},
      {{u"--range=0x0800-0x08FF", u"--range", u"0900-09ff", u"a.hex"}, "IMAGE/RANGE-00000800-000009FF"},
      {{u"--exclude=10-1F", u"--exclude=0X0-0x3", u"--base=0x08000000", u"--wrap", u"a.bin"},
       "BASE-08000000/EXCLUDE-00000000-00000003/EXCLUDE-00000010-0000001F/WRAP"},
      {{u"--crc=crc-32/mpeg-2", u"a.bin"}, "CRC-32/MPEG-2"},
      {{u"--crc=CRC-32/ISO-HDLC", u"a.bin"}, "CRC-32"},  // an alias, tagged by the preset's name
      {{u"--crc=width=8,poly=0x07,init=0,refin=false,refout=false,xorout=0", u"a.bin"}, "CRC-8/SMBUS"},
      {{u"--crc=XORout=1,width=8,poly=07,init=0,refin=false,refout=false", u"a.bin"}, "CRC-W8-P07-I00-X01"},
      {{u"--words=32BE", u"--bits=16", u"--complement=ones", u"a.bin"}, "WORDS-32BE/BITS-16/COMPLEMENT-ONES"},
      {{u"--words=16le", u"a.bin"}, "WORDS-16LE/WRAP"},
      {{u"--image", u"--crc=stm32", u"a.hex"}, "IMAGE/STM32"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseSumRequest(c.args);
    ASSERT_TRUE(parsed.Ok()) << testing::PrintToString(c.args) << ToUtf8(parsed.Failure().Message);
    // Comparing tags checks all parts of the definition at once, including those that no option
    // named: --words=16le alone also brings WRAP.
    EXPECT_EQ(TagOf(parsed.Value().Definition), c.tag) << testing::PrintToString(c.args);
  }
}

// The message names the option at fault and not the whole argument: "-zx" takes -z and then
// refuses -x, and "--bogus=1" is reported without its value. Conflicts are judged by the mode that
// is left at the end, so "-b -t --tag" is refused here while "-t -b --tag" is accepted above. A
// thread count too large to hold, such as 99999999999, is refused rather than cut down to a
// smaller number.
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
      // -c takes no value: what follows it in one argument are options.
      {{u"-cSUMS"}, u"unknown option -S", u"未知选项 -S"},
      // A shortened long option that fits several, as getopt_long tells them.
      {{u"--st", u"-c"},
       u"option --st is ambiguous; possibilities: --status --strict",
       u"选项 --st 有歧义，可能是：--status --strict"},
      {{u"--n=2"},
       u"option --n is ambiguous; possibilities: --no-names --num-threads",
       u"选项 --n 有歧义，可能是：--no-names --num-threads"},
      // A list's lines say how they were written.
      {{u"-c", u"-b"},
       u"option --binary is meaningless when checking (each line of a list is read as it was written)",
       u"选项 --binary 在校验时没有意义（清单的每一行自带其写法）"},
      {{u"--text", u"-c", u"A"},
       u"option --text is meaningless when checking (each line of a list is read as it was written)",
       u"选项 --text 在校验时没有意义（清单的每一行自带其写法）"},
      {{u"-c", u"--tag"},
       u"option --tag is meaningless when checking (each line of a list is read as it was written)",
       u"选项 --tag 在校验时没有意义（清单的每一行自带其写法）"},
      {{u"-c", u"--no-names"},
       u"option --no-names is meaningless when checking (each line of a list is read as it was written)",
       u"选项 --no-names 在校验时没有意义（清单的每一行自带其写法）"},
      {{u"--tag", u"-t", u"a.bin"}, u"--tag cannot be given with --text", u"--tag 不能与 --text 同时使用"},
      {{u"-b", u"-t", u"--tag"}, u"--tag cannot be given with --text", u"--tag 不能与 --text 同时使用"},
      {{u"--tag", u"--no-names"}, u"--tag cannot be given with --no-names", u"--tag 不能与 --no-names 同时使用"},
      {{u"--no-names", u"--segments", u"fw.hex"},
       u"--no-names cannot be given with --segments",
       u"--no-names 不能与 --segments 同时使用"},
      {{u"--tag", u"--expect=1", u"a.bin"}, u"--tag cannot be given with --expect", u"--tag 不能与 --expect 同时使用"},
      // A count of threads is a whole number from 1.
      {{u"--num-threads=0"},
       u"--num-threads needs a number of threads, 1 or more: 0",
       u"--num-threads 需要不小于 1 的线程数：0"},
      {{u"--num-threads", u"x"},
       u"--num-threads needs a number of threads, 1 or more: x",
       u"--num-threads 需要不小于 1 的线程数：x"},
      {{u"--num-threads=-1"},
       u"--num-threads needs a number of threads, 1 or more: -1",
       u"--num-threads 需要不小于 1 的线程数：-1"},
      {{u"--num-threads=2x"},
       u"--num-threads needs a number of threads, 1 or more: 2x",
       u"--num-threads 需要不小于 1 的线程数：2x"},
      {{u"--num-threads=99999999999"},
       u"--num-threads needs a number of threads, 1 or more: 99999999999",
       u"--num-threads 需要不小于 1 的线程数：99999999999"},
      {{u"--num-threads"}, u"option --num-threads needs a value", u"选项 --num-threads 需要一个值"},
      {{u"--num-threads=1", u"--num-threads=2"},
       u"option --num-threads can be given once only",
       u"选项 --num-threads 只能给出一次"},
      {{u"--fill=FF", u"--fill=00"}, u"option --fill can be given once only", u"选项 --fill 只能给出一次"},
      {{u"--crc=CRC-32", u"--bits=16"},
       u"a CRC is not a sum: --crc cannot be given with --words, --bits, --wrap or --complement",
       u"CRC 不是和：--crc 不能与 --words、--bits、--wrap、--complement 同时使用"},
      {{u"--crc=width=16,poly=0,init=0,refin=false,refout=false,xorout=0"},
       u"--crc: parameter poly: the polynomial cannot be 0",
       u"--crc：参数 poly：多项式不能为 0"},
      {{u"--cr=CRC-16/CCITT"},
       u"--crc: CRC-16/CCITT names several CRCs; choose one of: CRC-16/KERMIT, CRC-16/XMODEM, CRC-16/IBM-3740",
       u"--crc：CRC-16/CCITT 可以指几种 CRC，请选其一：CRC-16/KERMIT、CRC-16/XMODEM、CRC-16/IBM-3740"},
  };
  // Each row is parsed again under each language, because a failure carries its message as
  // finished text in one language. The language must therefore be set before the parse.
  for (Language language : {Language::English, Language::Chinese}) {
    SetUserLanguage(language);
    for (const auto& c : cases) {
      auto parsed = ParseSumRequest(c.args);
      ASSERT_FALSE(parsed.Ok()) << testing::PrintToString(c.args);
      // Both sides are converted to UTF-8 so that a mismatch is printed as ordinary strings.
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
  // The second value is itself "{}" and must come out unchanged: text that has been filled in is
  // not searched for places to fill again.
  EXPECT_EQ(ToUtf8(Say(messages::kMismatch, {u"126", u"{}"})), "校验和不符（记录 126，现在 {}）");
}

// English counts in the singular for one and the plural for any other
// number, 0 and 11 too; Chinese has one form.
TEST(Messages, CountedTextsAreSingularForOneInEnglish) {
  // The first value is the count that selects the form; the second has no say, so "0 files
  // checked, 1 failed" is plural. The 21 guards against choosing by the last digit.
  const struct {
    const Counted& message;
    std::u16string count;
    std::u16string english;
    std::u16string chinese;
  } cases[] = {
      {messages::kSummary, u"1", u"1 file checked, 1 failed", u"已校验 1 个文件，1 个失败"},
      {messages::kSummary, u"0", u"0 files checked, 1 failed", u"已校验 0 个文件，1 个失败"},
      {messages::kSummary, u"11", u"11 files checked, 1 failed", u"已校验 11 个文件，1 个失败"},
      {messages::kSummaryImproper, u"1", u", 1 improperly formatted line", u"，1 行格式不正确"},
      {messages::kSummaryImproper, u"21", u", 21 improperly formatted lines", u"，21 行格式不正确"},
      {messages::kSummaryDamaged, u"1", u", 1 not whole check record", u"，报告中 1 处不是完整的检查记录"},
      {messages::kSummaryDamaged, u"2", u", 2 not whole check records", u"，报告中 2 处不是完整的检查记录"},
  };
  // Two values are passed for every row, though some texts have a place for one only; the value
  // left over must not show up in the result.
  for (const auto& c : cases) {
    SetUserLanguage(Language::English);
    EXPECT_EQ(ToUtf8(Say(c.message, {c.count, u"1"})), ToUtf8(c.english));
    SetUserLanguage(Language::Chinese);
    EXPECT_EQ(ToUtf8(Say(c.message, {c.count, u"1"})), ToUtf8(c.chinese));
  }
  // Every counted text has a singular that takes the same values.
  for (const Counted* counted : messages::kAllCounted) {
    // Each place for a value is written "{}", so counting the opening braces counts the places.
    auto holes = [](std::u16string_view text) { return std::count(text.begin(), text.end(), u'{'); };
    // Values are filled by position. If a singular wrote its "1" as plain text and kept one place
    // for the failures, the count would land there: 1 file with 3 failures would read as 1 failed.
    EXPECT_EQ(holes(counted->EnglishOne), holes(counted->Many.English)) << ToUtf8(counted->Many.English);
    // Catches a singular that is merely a copy of the plural, which the count of places alone
    // would let through.
    EXPECT_NE(counted->EnglishOne, counted->Many.English);
  }
}

}  // namespace
}  // namespace bytally
