#include "cli/sum_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bytally {
namespace {

using Args = std::vector<std::u16string>;

TEST(ParseSumRequest, ReadsFilesAndOptionsInEveryAcceptedForm) {
  struct Case {
    Args args;
    Args files;
    std::u16string report;
    std::u16string check;
    bool help;
    bool version;
  };
  for (const Case& c : {
           Case{{}, {u"-"}, u"", u"", false, false},
           Case{{u"a.bin", u"b.hex"}, {u"a.bin", u"b.hex"}, u"", u"", false, false},
           Case{{u"--report", u"r.txt", u"a.bin"}, {u"a.bin"}, u"r.txt", u"", false, false},
           Case{{u"--report=r.txt", u"a.bin"}, {u"a.bin"}, u"r.txt", u"", false, false},
           Case{{u"a.bin", u"--report", u"r.txt"}, {u"a.bin"}, u"r.txt", u"", false, false},
           Case{{u"--", u"--report", u"-x"}, {u"--report", u"-x"}, u"", u"", false, false},
           Case{{u"-", u"a.bin", u"-"}, {u"-", u"a.bin", u"-"}, u"", u"", false, false},
           Case{{u"--help"}, {u"-"}, u"", u"", true, false},
           Case{{u"-h"}, {u"-"}, u"", u"", true, false},
           Case{{u"--version"}, {u"-"}, u"", u"", false, true},
           Case{{u""}, {u""}, u"", u"", false, false},
           // Checking a report takes no files, not even standard input.
           Case{{u"--check", u"r.txt"}, {}, u"", u"r.txt", false, false},
           Case{{u"-c", u"r.txt"}, {}, u"", u"r.txt", false, false},
           Case{{u"--check=r.txt"}, {}, u"", u"r.txt", false, false},
           Case{{u"-c", u"--report"}, {}, u"", u"--report", false, false},
       }) {
    auto parsed = ParseSumRequest(c.args);
    ASSERT_TRUE(parsed.Ok()) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Value().Files, c.files) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Value().Report, c.report);
    EXPECT_EQ(parsed.Value().CheckReport, c.check);
    EXPECT_EQ(parsed.Value().Help, c.help);
    EXPECT_EQ(parsed.Value().Version, c.version);
  }
}

TEST(ParseSumRequest, SaysWhatIsWrongWithTheArguments) {
  struct Case {
    Args args;
    std::string message;
  };
  for (const Case& c : {
           Case{{u"--bogus"}, "unknown option --bogus"},
           Case{{u"-x"}, "unknown option -x"},
           Case{{u"--report"}, "--report needs a file name"},
           Case{{u"--report", u""}, "--report needs a file name"},
           Case{{u"--report="}, "--report needs a file name"},
           Case{{u"--report", u"-", u"-"}, "--report needs a file name, not - (name ./- for a file called -)"},
           Case{{u"--report=-", u"a.bin"}, "--report needs a file name, not - (name ./- for a file called -)"},
           Case{{u"a.bin", u"--report"}, "--report needs a file name"},
           Case{{u"--check"}, "--check needs a report file name"},
           Case{{u"-c", u""}, "--check needs a report file name"},
           Case{{u"--check", u"r.txt", u"--report", u"s.txt"}, "--check cannot be given with --report"},
           Case{{u"--check", u"r.txt", u"a.bin"}, "--check takes the report alone, no files"},
           Case{{u"a.bin", u"-c", u"r.txt"}, "--check takes the report alone, no files"},
       }) {
    auto parsed = ParseSumRequest(c.args);
    ASSERT_FALSE(parsed.Ok()) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Failure().Message, c.message);
  }
}

}  // namespace
}  // namespace bytally
