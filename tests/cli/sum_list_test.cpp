#include "cli/sum_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "check/sum/byte_sum.h"
#include "check/sum/sum_text.h"
#include "check/text/text_encoding.h"
#include "check/os/report_encoding.h"
#include "cli/output_line.h"
#include "tests/support/report_records.h"
#include "tests/support/temp_dir.h"

namespace bytally {
namespace {

using testing::SourceOf;

#ifdef _WIN32
// Windows names keep their backslashes, in escaped lines too.
constexpr bool kBackslashEscapes = false;
// A file's name is text there, and output redirected into a list is in the ANSI code page.
std::u16string FileName(const std::string& utf8) { return FromUtf8(utf8); }
std::string InList(const std::string& line) {
  return ToReportEncoding(FromUtf8(line), Unheld::AsQuestionMark).value_or(line);
}
#else
constexpr bool kBackslashEscapes = true;
std::u16string FileName(const std::string& bytes) { return FromPosixName(bytes); }
std::string InList(const std::string& line) { return line; }
#endif

// What is read where a backslash escapes itself, and where it is the name's own.
std::optional<std::string> BySystem(std::optional<std::string> posix, std::optional<std::string> windows) {
  return kBackslashEscapes ? posix : windows;
}

// One item as text; built by append, as g++ 12 warns falsely of "E" + std::to_string(...).
std::string Described(char kind, std::uint64_t line, const std::u16string& shown = {}, const std::string& name = {}) {
  std::string text(1, kind);
  text.append(std::to_string(line));
  if (kind == 'E') text.append(" ").append(ToUtf8(shown)).append(" ").append(name);
  return text;
}

// What the reader gives, one string an item: "E<line> <sum> <name bytes>" or "I<line>".
std::vector<std::string> Items(const std::string& text, LineSplit split, std::size_t chunk = 1 << 16) {
  SumListReader reader(SourceOf(text, chunk), split);
  std::vector<std::string> items;
  while (true) {
    Result<SumListItem> next = reader.Next();
    EXPECT_TRUE(next.Ok());
    if (!next.Ok() || next.Value().What == SumListItem::Kind::End) return items;
    const SumListItem& item = next.Value();
    if (item.What == SumListItem::Kind::Improper) {
      items.push_back(Described('I', item.Line));
    } else {
      items.push_back(Described('E', item.Line, item.Entry.Sum.Shown(), ToPosixName(item.Entry.Name)));
    }
  }
}

TEST(ReadSumLine, TakesItsOwnLinesAndRefusesNamesNoFileCanHave) {
  const struct {
    std::string line;
    std::optional<std::string> read;  // "SUM NAME", none when improperly formatted
  } cases[] = {
      {"126  a.bin", "126 a.bin"},
      {"0000001a *a.bin", "1A a.bin"},
      {"7FFFFFFF  big", "7FFFFFFF big"},
      {"\\126  a\\nb\\\\c\\001", BySystem("126 a\nb\\c\x01", "126 a\nb\\\\c\x01")},
      {"126  a b  c ", "126 a b  c "},
      {"80000000  a.bin", std::nullopt},   // more than a sum can be
      {"100000000  a.bin", std::nullopt},  // nine digits
      {"126 a.bin", std::nullopt},
      {"126  ", std::nullopt},
      {"  a.bin", std::nullopt},
      {std::string("126  a.bin\0zzz", 14), std::nullopt},  // a NUL would end the path at a.bin
      {"\\126  a.bin\\000zzz", std::nullopt},
      {"\\126  \\000", std::nullopt},
      {"\\71  tb\\", BySystem(std::nullopt, "71 tb\\")},  // a lone backslash escapes nothing
      {"\\71  tb\\q", BySystem(std::nullopt, "71 tb\\q")},
  };
  for (const auto& c : cases) {
    std::optional<SumLineRead> read = ReadSumLine(c.line);
    std::optional<std::string> got;
    if (read) got = ToUtf8(read->Sum.Shown()) + " " + ToPosixName(read->Name);
    EXPECT_EQ(got, c.read) << c.line;
  }
}

// A tagged line carries its definition; its sum is its last word, so a name
// may hold ") = ", and a wrapping sum may pass 7FFFFFFF.
TEST(ReadSumLine, TakesTaggedLinesWithTheDefinitionTheirTagNames) {
  const struct {
    std::string line;
    std::optional<std::string> read;  // "TAG SUM NAME", none when improperly formatted
  } cases[] = {
      {"IMAGE (fw.hex) = 1a2b3c", "IMAGE 1A2B3C fw.hex"},
      {"IMAGE/FILL-FF/RANGE-08000000-0801FFFF (fw.hex) = 1A", "IMAGE/FILL-FF/RANGE-08000000-0801FFFF 1A fw.hex"},
      {"IMAGE/WRAP (fw.hex) = FFFFFFFF", "IMAGE/WRAP FFFFFFFF fw.hex"},
      {"WRAP (big.bin) = 0000126A", "WRAP 0000126A big.bin"},
      {"BYTALLY (a.bin) = 126", "BYTALLY 126 a.bin"},
      {"IMAGE (a) = 1 (b.hex) = 6", "IMAGE 6 a) = 1 (b.hex"},
      {"\\IMAGE (a\\nb) = 6", "IMAGE 6 a\nb"},
      {"BYTALLY (a.bin) = 80000000", std::nullopt},  // past what a plain sum can be
      {"SHA256 (a.bin) = 126", std::nullopt},
      {"image (a.bin) = 126", std::nullopt},
      {"IMAGE/WRAP/FILL-FF (a.bin) = 126", std::nullopt},  // parts out of their order
      {"IMAGE/FILL-F (a.bin) = 126", std::nullopt},
      {"IMAGE/RANGE-0800-0801 (a.bin) = 126", std::nullopt},
      {"IMAGE/RANGE-08000010-08000000 (a.bin) = 126", std::nullopt},
      {"IMAGE () = 126", std::nullopt},
      {"IMAGE (a.bin) = ", std::nullopt},
      {"IMAGE (a.bin) = 1 2", std::nullopt},
      {std::string("IMAGE (a\0b) = 126", 18), std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<SumLineRead> read = ReadSumLine(c.line);
    std::optional<std::string> got;
    if (read) got = TagOf(read->Sum.Definition) + " " + ToUtf8(read->Sum.Shown()) + " " + ToPosixName(read->Name);
    EXPECT_EQ(got, c.read) << c.line;
  }
}

TEST(SumListReader, ReadsLinesAsTheyEndInAnyPieces) {
  const std::string text =
      "# made by hand\n126  a.bin\r\n\njunk\n\\1  c\\\\d\n" + std::string(kMaxReportLine + 5, 'x') + "\n2  last";
  const std::vector<std::string> expected = {"E2 126 a.bin", "I4", *BySystem("E5 1 c\\d", "E5 1 c\\\\d"), "I6",
                                             "E7 2 last"};
  for (std::size_t chunk : {1, 7, 1 << 16}) EXPECT_EQ(Items(text, LineSplit::Newline, chunk), expected) << chunk;

  // NUL-ended lines: a name holds line breaks and backslashes raw, and a CR is its own.
  const std::string zero(
      "126  a\nb\0"
      "1  c\\d\r\0"
      "#\0"
      "x\0",
      21);
  EXPECT_EQ(Items(zero, LineSplit::Nul, 3), (std::vector<std::string>{"E1 126 a\nb", "E2 1 c\\d\r", "I4"}));
}

// Every name bytally-sum prints reads back as itself, in lists of either line end.
TEST(SumListReader, ReadsBackEveryLineBytallySumWrites) {
  const std::vector<std::string> names = {
      "a.bin",
      "a\nb",
      "a\rb\r",
      "c\\d\\",
      "\\",
      "<b>x</b>",
      "\x1B[2J",
      "t\tab",
      "  lead",
      "#not a comment",
      "*star",
      "\x7F",
#ifdef _WIN32
      "\xE6\xB5\x8B\xE8\xAF\x95.bin",  // B2E2 CAD4 in code page 936, which holds no C1 control
#else
      "\xB2\xE2\xCA\xD4.bin",  // a GBK name unpacked here
      "\xC2\x85",
#endif
  };
  for (LineEnd end : {LineEnd::Newline, LineEnd::Nul}) {
    std::string list;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
      list += InList(SumLine(FormatSumText(static_cast<std::int32_t>(i)), FileName(names[i]), end));
      expected.push_back(Described('E', i + 1, FormatSumText(static_cast<std::int32_t>(i)), names[i]));
    }
    LineSplit split = end == LineEnd::Nul ? LineSplit::Nul : LineSplit::Newline;
    EXPECT_EQ(Items(list, split, 5), expected) << (end == LineEnd::Nul ? "NUL" : "LF");
  }
}

// A small model of the format, written apart from the reader: the same items
// for any mix of the bytes that matter.
std::vector<std::string> Model(const std::string& text, char end) {
  std::vector<std::string> items;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t stop = text.find(end, at);
    std::string line = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    at = stop == std::string::npos ? text.size() : stop + 1;
    ++number;
    if (end == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string bad = Described('I', number);
    bool escaped = line[0] == '\\';
    std::size_t digits = escaped ? 1 : 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    std::string hex = line.substr(escaped ? 1 : 0, digits - (escaped ? 1 : 0));
    if (hex.empty() || hex.size() > 8 || std::stoul(hex, nullptr, 16) > 0x7FFFFFFFul || line.size() < digits + 3 ||
        line[digits] != ' ' || (line[digits + 1] != ' ' && line[digits + 1] != '*')) {
      items.push_back(bad);
      continue;
    }
    std::string name;
    bool ok = true;
    for (std::size_t i = digits + 2; i < line.size() && ok; ++i) {
      if (!escaped || line[i] != '\\') {
        name += line[i];
      } else if (i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == 'r')) {
        name += line[i + 1] == 'n' ? '\n' : line[i + 1] == 't' ? '\t' : '\r';
        ++i;
      } else if (kBackslashEscapes && i + 1 < line.size() && line[i + 1] == '\\') {
        name += '\\';
        ++i;
      } else if (i + 3 < line.size() && line.substr(i + 1, 3).find_first_not_of("01234567") == std::string::npos) {
        name += static_cast<char>(std::stoi(line.substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else if (kBackslashEscapes) {
        ok = false;
      } else {
        name += '\\';
      }
    }
    if (!ok || name.empty() || name.find('\0') != std::string::npos) {
      items.push_back(bad);
      continue;
    }
    std::size_t sum = std::stoul(hex, nullptr, 16);
    // The name's bytes as text, in the list's encoding, as the reader gives every name.
    items.push_back(
        Described('E', number, FormatSumText(static_cast<std::int32_t>(sum)), ToPosixName(FromOutputText(name))));
  }
  return items;
}

TEST(SumListReader, AgreesWithASmallModelOfTheFormatOnRandomLists) {
  const std::string alphabet[] = {"1",  "7",   "a",    "F",        "g",       " ",  "  ", " *",
                                  "\\", "\\n", "\\0",  "\\000",    "\\12",    "\r", "\n", std::string(1, '\0'),
                                  "#",  "x",   "\xFF", "80000000", "7FFFFFFF"};
  std::mt19937 random(20261224);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    int parts = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < parts; ++i) text += alphabet[random() % std::size(alphabet)];
    for (auto [split, end] : {std::pair{LineSplit::Newline, '\n'}, std::pair{LineSplit::Nul, '\0'}}) {
      ASSERT_EQ(Items(text, split, 1 + random() % 9), Model(text, end)) << ::testing::PrintToString(text);
    }
  }
}

// What a list file is taken for, and whether reading it after the look
// ahead still gives every byte.
struct ToldForm {
  bool IsSumList = false;
  bool WholeAfter = false;
  LineSplit Split = LineSplit::Newline;
};
ToldForm TellFormOf(const std::string& bytes, bool zero = false) {
  testing::TempDir dir;
  auto path = dir.Write("list", bytes);
  Result<OsFile> file = OsFile::OpenReportToRead(FromPosixName(path.string()));
  EXPECT_TRUE(file.Ok());
  if (!file.Ok()) return {};
  ListSource source(file.Value());
  Result<ListForm> form = TellListForm(source, zero);
  EXPECT_TRUE(form.Ok());
  std::string read;
  std::vector<unsigned char> buffer(7);
  while (true) {
    Result<std::size_t> n = source.Read(buffer);
    if (!n.Ok() || n.Value() == 0) break;
    read.append(reinterpret_cast<const char*>(buffer.data()), n.Value());
  }
  (void)file.Value().Close();
  return ToldForm{form.Ok() && form.Value().IsSumList, read == bytes,
                  form.Ok() ? form.Value().Split : LineSplit::Newline};
}

// A report is told by its records' shape, wherever the first stands; stray
// lines before sum lines (a header, PGP armour, blanks) leave a sum list one.
TEST(TellListForm, TellsAReportByItsRecordsAndASumListPastStrayLines) {
  const std::string record = "12-22-2026    08:00:00\r\n/a.bin\r\nCHECK SUM= 126\r\n" + std::string(50, '-') + "\r\n";
  const struct {
    std::string name;
    std::string bytes;
    bool isSumList;
  } cases[] = {
      {"sum lines", "126  a.bin\n", true},
      {"a header", "Checksums v1\n126  a.bin\n", true},
      {"PGP armour", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n126  a.bin\n", true},
      {"a line of blanks", "   \n126  a.bin\n", true},
      {"a sha256sum list", std::string(64, 'a') + "  a.bin\n", true},
      {"nothing", "", true},
      {"junk", "not a report\r\n", true},
      {"a report", record + record, false},
      {"a report after a header", "header\r\n\r\n" + record, false},
      {"a report with a byte-order mark", "\xEF\xBB\xBF" + record, false},
      {"a report's lines cut short", record.substr(0, record.find("CHECK") + 14), false},
      {"a report's lines after sum lines", "126  a.bin\n" + record, true},
      {"a report past a long stray line", std::string(kMaxReportLine + 9, 'x') + "\n" + record, false},
  };
  for (const auto& c : cases) {
    ToldForm told = TellFormOf(c.bytes);
    EXPECT_EQ(told.IsSumList, c.isSumList) << c.name;
    EXPECT_TRUE(told.WholeAfter) << c.name;
  }
  // With -z, NUL-ended sum lines past a stray one; a list without them is read by its lines.
  EXPECT_EQ(TellFormOf(std::string("Checksums v1\0"
                                   "126  a\nb\0",
                                   22),
                       true)
                .Split,
            LineSplit::Nul);
  EXPECT_EQ(TellFormOf("Checksums v1\n126  a.bin\n", true).Split, LineSplit::Newline);
  EXPECT_FALSE(TellFormOf(record, true).IsSumList);
}

TEST(LineOfOtherTool, NamesTheCommonToolsByTheirSumsLength) {
  const struct {
    std::string line;
    std::string tool;
  } cases[] = {
      // b3sum's lines are sha256sum's but for a tag.
      {std::string(64, 'e') + "  a.bin", "sha256sum/b3sum"},
      {std::string(64, 'E') + " *a.bin", "sha256sum/b3sum"},
      {std::string(1, '\\').append(32, '0').append("  a\\nb"),
       "md5sum"},  // built so, as g++ 12 warns falsely of "\\" + ...
      {"SHA256 (a.bin) = " + std::string(64, 'f'), "sha256sum"},
      {"MD5 (a (1).bin) = " + std::string(32, '9'), "md5sum"},
      {std::string(40, '1') + "  a.bin", "sha1sum"},
      {std::string(128, '2') + "  a.bin", "sha512sum"},
      {std::string(63, 'e') + "  a.bin", ""},
      {"SHA256 (a.bin) = " + std::string(32, 'f'), ""},
      {"MD5 (a.bin) = " + std::string(31, 'f') + "g", ""},
      {std::string(64, 'e'), ""},
      {"Checksums v1", ""},
      // sum's: five decimal digits, then the blocks in a column of five.
      {"26652     1 t/f1.bin", "sum"},
      {"00001 123456 big.bin", "sum"},
      {"26652 1 t/f1.bin", ""},
      {"2665A     1 t/f1.bin", ""},
      {"26652     1", ""},
  };
  for (const auto& c : cases) {
    std::optional<OtherTool> tool = LineOfOtherTool(c.line);
    EXPECT_EQ(tool ? std::string(tool->Name) : "", c.tool) << c.line;
  }
}

// A line of sum's is no sum line, though its sum and the blanks before its
// blocks would read as a sum and a name; a byte sum's own line with such a name stays one.
TEST(ReadSumLine, TakesNoLineOfSum) {
  EXPECT_FALSE(ReadSumLine("26652     1 t/f1.bin").has_value());
  EXPECT_FALSE(ReadSumLine("00001    12 a.bin").has_value());
  EXPECT_TRUE(ReadSumLine("2665  " + std::string("   1 t/f1.bin")).has_value());
  EXPECT_TRUE(ReadSumLine("26652  a.bin").has_value());
  // bytally-sum's own line of such a sum and name is marked, and reads back as itself.
  std::string own = SumLine(u"12671", u"1267  a", LineEnd::Newline);
  EXPECT_EQ(own, "\\12671  1267  a\n");
  std::optional<SumLineRead> read = ReadSumLine(own.substr(0, own.size() - 1));
  ASSERT_TRUE(read.has_value());
}

TEST(ReadRecordedSum, TellsASumFromTheOverflowWordAndAnyOtherText) {
  EXPECT_EQ(ReadRecordedSum("1A2B").What, RecordedSum::Kind::Sum);
  EXPECT_EQ(ReadRecordedSum("1A2B").Value, 0x1A2B);
  EXPECT_EQ(ReadRecordedSum(ToReportEncoding(u"溢出").value_or("?")).What, RecordedSum::Kind::Overflow);
  RecordedSum other = ReadRecordedSum(ToReportEncoding(u"读取失败").value_or("?"));
  EXPECT_EQ(other.What, RecordedSum::Kind::Other);
  EXPECT_EQ(other.Shown(), u"读取失败");
  EXPECT_EQ(ReadRecordedSum("80000000").What, RecordedSum::Kind::Other);
}

}  // namespace
}  // namespace bytally
