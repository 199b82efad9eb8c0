#include "check/file_to_open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bytally {
namespace {

// What a file manager, a shortcut or a user's command line hands the window.
TEST(FileToOpen, TheFirstArgumentThatIsNotAnOption) {
  const struct {
    const char* name;
    std::vector<std::u16string> arguments;
    std::u16string file;
  } cases[] = {
      {"none", {}, u""},
      {"a file", {u"/data/a.bin"}, u"/data/a.bin"},
      {"the first of two", {u"a.bin", u"b.bin"}, u"a.bin"},
      {"an option before the file", {u"-style=fusion", u"a.bin"}, u"a.bin"},
      {"options alone", {u"-x", u"--y"}, u""},
      {"a name with a dash after --", {u"--", u"-x.bin"}, u"-x.bin"},
      {"-- after the file", {u"a.bin", u"--"}, u"a.bin"},
      {"-- alone", {u"--"}, u""},
      {"an empty argument", {u"", u"a.bin"}, u"a.bin"},
      {"a lone dash is an option here", {u"-", u"a.bin"}, u"a.bin"},
      {"a Windows path", {u"C:\\固件\\a.bin"}, u"C:\\固件\\a.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileToOpen(c.arguments), c.file) << c.name;
}

}  // namespace
}  // namespace bytally
