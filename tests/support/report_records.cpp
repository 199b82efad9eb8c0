#include "tests/support/report_records.h"

#include <regex>

namespace bytally::testing {

bool ParseReport(const std::string& text, std::vector<ParsedRecord>& records, std::string& problem) {
  static const std::regex record(
      "(\\d\\d-\\d\\d-\\d{4}    \\d\\d:\\d\\d:\\d\\d)\r\n([^\r\n]*)\r\nCHECK SUM= ([^\r\n]*)\r\n-{50}\r\n");
  records.clear();
  auto at = text.cbegin();
  std::smatch match;
  while (at != text.cend()) {
    if (!std::regex_search(at, text.cend(), match, record, std::regex_constants::match_continuous)) {
      problem = "not a whole record at byte " + std::to_string(at - text.cbegin()) + ": " +
                std::string(at, at + std::min<std::ptrdiff_t>(80, text.cend() - at));
      return false;
    }
    records.push_back(ParsedRecord{match[1], match[2], match[3]});
    at = match[0].second;
  }
  return true;
}

}  // namespace bytally::testing
