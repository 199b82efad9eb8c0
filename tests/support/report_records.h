#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "check/report_reader.h"

namespace bytally::testing {

struct ParsedRecord {
  std::string When;
  std::string Path;
  std::string Shown;
};

// The report reader's source over text held in memory, handing out at most
// chunk bytes a call. The text must outlive the source.
ReportReader::Source SourceOf(const std::string& text, std::size_t chunk = 1 << 16);

// Splits a report file's text into its records. Returns false, saying why in
// problem, when any part of it is not a whole record.
bool ParseReport(const std::string& text, std::vector<ParsedRecord>& records, std::string& problem);

}  // namespace bytally::testing
