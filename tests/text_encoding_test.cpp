#include "check/text_encoding.h"

#include <gtest/gtest.h>

namespace bytally {
namespace {

TEST(TextEncoding, RoundTripsChinesePathsAndCharactersOutsideTheBasicPlane) {
  const std::u16string texts[] = {u"", u"/tmp/a.bin", u"/固件/版本 2/主板.hex", u"emoji \U0001F600 end"};
  for (const auto& text : texts) EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"校验"), "\xE6\xA0\xA1\xE9\xAA\x8C");
}

TEST(TextEncoding, BrokenInputBecomesTheReplacementCharacter) {
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  const std::pair<std::string, std::u16string> cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                            // not a lead byte
      {"\xE6\xA0", u"\uFFFD\uFFFD"},            // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FromUtf8(bytes), text);
}

}  // namespace
}  // namespace bytally
