#pragma once

// The checks that fail, as every window shows them: one table that the
// tests of each face run through their own window.

#include <string>
#include <vector>

namespace bytally::testing {

struct FailedCheckCase {
  const char* Name;
  std::string Bytes;      // what the file holds
  bool RemoveBeforeTick;  // gone once chosen, before the check reads it
  std::u16string Shown;   // what the result label shows then
  // The box's prompt is Before, the file's path, then After; titled 错误.
  std::u16string Before;
  std::u16string After;
  std::u16string BoxFor(const std::u16string& path) const { return Before + path + After; }
};

inline std::vector<FailedCheckCase> FailedCheckCases() {
  return {
      {"an overflow", std::string(8421505, '\xFF'), false, u"溢出", u"校验和溢出：文件字节之和超过 7FFFFFFF\n", u""},
      {"a file gone before the check", "abc", true, u"读取失败", u"无法读取文件：", u"\n文件不存在"},
  };
}

}  // namespace bytally::testing
