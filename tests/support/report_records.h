#pragma once

#include <string>
#include <vector>

namespace bytally::testing {

struct ParsedRecord {
  std::string When;
  std::string Path;
  std::string Shown;
};

// Splits a report file's text into its records. Returns false, saying why in
// problem, when any part of it is not a whole record.
bool ParseReport(const std::string& text, std::vector<ParsedRecord>& records, std::string& problem);

}  // namespace bytally::testing
