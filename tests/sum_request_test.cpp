#include "cli/sum_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bytally {
namespace {

using Args = std::vector<std::string>;

TEST(ParseSumRequest, ReadsFilesAndOptionsInEveryAcceptedForm) {
  struct Case {
    Args args;
    Args files;
    std::string report;
    bool help;
    bool version;
  };
  for (const Case& c : {
           Case{{}, {"-"}, "", false, false},
           Case{{"a.bin", "b.hex"}, {"a.bin", "b.hex"}, "", false, false},
           Case{{"--report", "r.txt", "a.bin"}, {"a.bin"}, "r.txt", false, false},
           Case{{"--report=r.txt", "a.bin"}, {"a.bin"}, "r.txt", false, false},
           Case{{"a.bin", "--report", "r.txt"}, {"a.bin"}, "r.txt", false, false},
           Case{{"--", "--report", "-x"}, {"--report", "-x"}, "", false, false},
           Case{{"-", "a.bin", "-"}, {"-", "a.bin", "-"}, "", false, false},
           Case{{"--help"}, {"-"}, "", true, false},
           Case{{"-h"}, {"-"}, "", true, false},
           Case{{"--version"}, {"-"}, "", false, true},
           Case{{""}, {""}, "", false, false},
       }) {
    auto parsed = ParseSumRequest(c.args);
    ASSERT_TRUE(parsed.Ok()) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Value().Files, c.files) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Value().Report, c.report);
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
           Case{{"--bogus"}, "unknown option --bogus"},
           Case{{"-x"}, "unknown option -x"},
           Case{{"--report"}, "--report needs a file name"},
           Case{{"--report", ""}, "--report needs a file name"},
           Case{{"--report="}, "--report needs a file name"},
           Case{{"a.bin", "--report"}, "--report needs a file name"},
       }) {
    auto parsed = ParseSumRequest(c.args);
    ASSERT_FALSE(parsed.Ok()) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Failure().Message, c.message);
  }
}

}  // namespace
}  // namespace bytally
